// Picking names and exsiccatae out of page text, and the page arithmetic.
#include <random>
#include <gtest/gtest.h>
#include "PerlPattern.h"
#include "ReferenceUpdates.h"

namespace {

using Names = std::vector<std::string>;

TEST(ExtractSciNames, PairsEachAuthorWithTheNextNonEmptyName)
{
    const struct {
        const char* page;
        Names names;
    } cases[] = {
        {R"({"author":"L.""scientificName":"Abies alba"})", {"Abies alba L."}},
        {R"({"author":"""scientificName":"Poa"})", {"Poa "}},  // an empty author leaves the blank
        // An empty name is passed over: its author goes with the next record's name.
        {R"({"author":"A""scientificName":""}{"author":"B""scientificName":"Carex"})", {"Carex A"}},
        // A record giving its name before its author pairs that author with the next name.
        {R"({"scientificName":"X""author":"A"}{"scientificName":"Y""author":"B"})", {"Y A"}},
        // "." does not pass a line end: an author whose name lies on the next line is dropped.
        {"{\"author\":\"A\"\n\"scientificName\":\"X\"}{\"author\":\"B\"\"scientificName\":\"Y\"}", {"Y B"}},
        {R"(Name's "author":"O'Brien & Co""scientificName":"x'); DROP TABLE t; --")", {"x'); DROP TABLE t; -- O'Brien & Co"}},
        {"no names here", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractSciNames(c.page), c.names) << c.page;
}

// The same pattern searched the plain way, from each position in turn.
Names PlainSearch(const std::string& page)
{
    static const PerlPattern pattern(R"(author":"([^"]*)(.*?)scientificName":"([^"]+))");
    Names names;
    PerlPattern::Match m;
    for (std::size_t from = 0; pattern.find(page, from, m); from = m.end())
        names.push_back(std::string(m.group(page, 3)) + " " + std::string(m.group(page, 1)));
    return names;
}

TEST(ExtractSciNames, FindsWhatAPlainSearchFindsOnMixedPages)
{
    const char* pieces[] = {"author\":\"", "scientificName\":\"", "\"", "\n", "ab", ",", "author", "Name\":\""};
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        const int length = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) page += pieces[random() % std::size(pieces)];
        ASSERT_EQ(ExtractSciNames(page), PlainSearch(page)) << page;
    }
}

TEST(ExtractSciNames, ManyAuthorsWithoutANameEndQuickly)
{
    // Searched naively each author scans on to the end of the line: hours for this page.
    std::string page;
    for (int i = 0; i < 200000; ++i) page += "{\"author\":\"Someone\",\"x\":1}";
    EXPECT_TRUE(ExtractSciNames(page).empty());
    page += "\n{\"author\":\"Z\"\"scientificName\":\"Zea\"}";
    EXPECT_EQ(ExtractSciNames(page), Names{"Zea Z"});
    std::string perLine;
    for (int i = 0; i < 200000; ++i) perLine += "{\"author\":\"A\",\"x\":1}\n";
    perLine += "\"scientificName\":\"Far\"";  // a line below every author: none reaches it
    EXPECT_TRUE(ExtractSciNames(perLine).empty());
}

TEST(ExtractExsiccatae, TakesIdentifierAndTheNextTwoQuotedValues)
{
    const auto records = ExtractExsiccatae(
        R"([{"ometid":12"title":"Lichenes Exs.""abbreviation":"Lich. Exs."}{"ometid":007"title":"T""abbreviation":"A"})"
        R"({"ometid":5"title":"""abbreviation":"E"}{"ometid":6"title":"T6""abbreviation":"A6"}])");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].tid, "12");
    EXPECT_EQ(records[0].title, "Lichenes Exs.");
    EXPECT_EQ(records[0].abbrev, "Lich. Exs.");
    EXPECT_EQ(records[1].tid, "007");
    // The empty title of 5 gives no row; the search goes on at the next identifier.
    EXPECT_EQ(records[2].tid, "6");
    EXPECT_EQ(records[2].abbrev, "A6");
}

TEST(NamePages, SizeAndProgressFollowTheExpectedCount)
{
    EXPECT_EQ(NamePageSize(100000), 50000);
    EXPECT_EQ(NamePageSize(99999), 10000);
    EXPECT_EQ(NameProgress(0, 0, 50000), 5);
    EXPECT_EQ(NameProgress(10000, 0, 50000), 25);
    EXPECT_EQ(NameProgress(100000, 0, 426000), 28);
    EXPECT_EQ(NameProgress(100000, 10000, 113000), 102);
    // Far past the expected count the arithmetic does not wrap.
    EXPECT_EQ(NameProgress(50000000, 0, 426000), 11742);
}

}  // namespace
