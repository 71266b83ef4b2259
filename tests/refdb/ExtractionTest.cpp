// Reading name records and exsiccatae out of page text, and the page arithmetic.
#include <algorithm>
#include <charconv>
#include <random>
#include <gtest/gtest.h>
#include "NameRecords.h"
#include "PerlPattern.h"
#include "ReferenceUpdates.h"
#include "WebText.h"

namespace {

using Names = std::vector<std::string>;

using Form = NameRecords::Form;

struct Read {
    Form form;
    std::int64_t records;
    std::int64_t nameless;
    Names names;
};

void ExpectRead(std::string_view page, const Read& want)
{
    const NameRecords got = ReadNameRecords(page);
    EXPECT_EQ(got.form, want.form) << page;
    EXPECT_EQ(got.records, want.records) << page;
    EXPECT_EQ(got.nameless, want.nameless) << page;
    EXPECT_EQ(got.names, want.names) << page;
}

TEST(ReadNameRecords, TakesEachRecordsNameAndAuthorFromThatRecordAlone)
{
    const struct {
        const char* page;
        Read read;
    } cases[] = {
        // The download has removed the commas before quotes: members follow one another directly.
        {R"([{"author":"L.""scientificName":"Abies alba"}])", {Form::Whole, 1, 0, {"Abies alba L."}}},
        {R"({"count":2"results":[{"author":"""scientificName":"Poa"}{"scientificName":"Carex""author":"A"}]})",
         {Form::Whole, 2, 0, {"Poa ", "Carex A"}}},
        // An empty or missing name leaves its record out, and its author goes nowhere.
        {R"([{"author":"A""scientificName":""}{"author":"B""scientificName":"Carex"}])",
         {Form::Whole, 2, 1, {"Carex B"}}},
        {R"([{"author":"A","id":1}{"scientificName":null"author":"B"}7,{"scientificName":"Y"}])",
         {Form::Whole, 4, 3, {"Y "}}},
        // An author that is no text, and the members of nested objects, do not count.
        {R"([{"author":null"parent":{"author":"P""scientificName":"Q"}"scientificName":"X"}])",
         {Form::Whole, 1, 0, {"X "}}},
        // Values as they stand: an escaped quote stays with its backslash, a closing comma is gone.
        {R"([{"author":"O'Brien \"Jr\"""scientificName":"x'); DROP TABLE t; --"}])",
         {Form::Whole, 1, 0, {R"(x'); DROP TABLE t; -- O'Brien \"Jr\")"}}},
        {"[ {\"author\" : \"\\\\\" , \"scientificName\" :\n\"A b\", \"list\": [1, \"]\", {\"x\": [ ] } ] } ]",
         {Form::Whole, 1, 0, {"A b \\\\"}}},
        {R"({"results":[]"count":0})", {Form::Whole, 0, 0, {}}},
        // Only a list that closes, with nothing after the answer, is whole.
        {R"([{"author":"A""scientificName":"B"}{"author":"C""scient)", {Form::CutOff, 2, 0, {"B A"}}},
        {R"({"results":[{"author":"A""scientificName":"B"}])", {Form::CutOff, 1, 0, {"B A"}}},
        {R"([{"author":"A""scientificName":"B"}]<!-- cached -->)", {Form::Foreign, 1, 0, {"B A"}}},
        {"<html><body>Down for maintenance</body></html>", {Form::Foreign, 0, 0, {}}},
        {R"({"error":"limit too large"})", {Form::Foreign, 0, 0, {}}},
        {"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", {Form::Foreign, 0, 0, {}}},
        {R"([{"author":"A"]}])", {Form::Foreign, 1, 0, {}}},
        {"", {Form::Foreign, 0, 0, {}}},
    };
    for (const auto& c : cases) ExpectRead(c.page, c.read);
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

// A name of nothing but blanks names nothing.
bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A value's text as the download leaves it inside its quotes.
std::string Decoded(const std::string& raw)
{
    std::string text = DecodeWebText(raw + "\"");
    text.pop_back();
    return text;
}

// Random portal pages in JSON as the portal writes it, with what each record should give.
class RandomNamePage {
public:
    explicit RandomNamePage(std::mt19937& random) : random_(random)
    {
        plainOnly_ = pick(2);
        const bool inObject = pick(2);
        json_ = inObject ? R"({"count":7,"results":[)" : "[";
        const int records = static_cast<int>(pick(6));
        for (int i = 0; i < records; ++i) record(i > 0);
        json_ += inObject ? R"(],"next":null})" : "]";
    }
    const std::string& json() const { return json_; }
    const Read& expected() const { return expected_; }
    // Every record gives a text author before a non-empty name with no escaped quote: the
    // shape the plain pattern reads correctly.
    bool plainShape() const { return plainShape_; }

private:
    std::size_t pick(std::size_t n) { return random_() % n; }
    std::string value(bool plain)
    {
        static const char* pieces[] = {"ab", " ", ",", ":", "\\u00e9", "\\u00E9", "\\u00e3", "\\\"", "\\\\",
                                       "\\/", "{", "]", "author", "\\u00a0", "\xC3\xBC", "x,"};
        std::string v;
        for (std::size_t n = pick(4) + plain; n > 0; --n) {
            const char* piece = pieces[pick(std::size(pieces))];
            if (!plain || piece != std::string_view("\\\"")) v += piece;
        }
        return plain && Blank(Decoded(v)) ? "ab" : v;
    }
    void record(bool comma)
    {
        if (comma) json_ += ',';
        // 0: absent, 1: null, 2: text (maybe empty)
        const std::size_t authorKind = plainOnly_ ? 2 : pick(3);
        const std::size_t nameKind = plainOnly_ ? 2 : pick(3);
        const std::string author = value(plainOnly_);
        const std::string name = value(plainOnly_);
        std::vector<std::string> members = {R"("id":)" + std::to_string(pick(1000)), R"("list":[1,"]",{"x":[]}])"};
        const bool parent = !plainOnly_ && pick(2);
        if (parent) members.push_back(R"("parent":{"author":"P","scientificName":"Q"})");
        if (authorKind == 1) members.push_back(R"("author":null)");
        if (authorKind == 2) members.push_back(R"("author":")" + author + '"');
        if (nameKind == 1) members.push_back(R"("scientificName":null)");
        if (nameKind == 2) members.push_back(R"("scientificName":")" + name + '"');
        std::shuffle(members.begin(), members.end(), random_);
        const auto at = [&](const char* key) {
            return std::find_if(members.begin(), members.end(), [&](const std::string& m) { return m.rfind(key, 0) == 0; });
        };
        if (plainOnly_ && at("\"scientificName\"") < at("\"author\"")) std::iter_swap(at("\"scientificName\""), at("\"author\""));
        json_ += '{';
        for (std::size_t i = 0; i < members.size(); ++i) json_ += (i ? "," : "") + members[i];
        json_ += '}';

        ++expected_.records;
        const std::string decodedName = nameKind == 2 ? Decoded(name) : "";
        if (Blank(decodedName))
            ++expected_.nameless;
        else
            expected_.names.push_back(decodedName + " " + (authorKind == 2 ? Decoded(author) : ""));
        plainShape_ = plainShape_ && authorKind == 2 && !Blank(decodedName) &&
                      !parent && (author + name).find("\\\"") == std::string::npos &&
                      at("\"author\"") < at("\"scientificName\"");
    }

    std::mt19937& random_;
    std::string json_;
    Read expected_{Form::Whole, 0, 0, {}};
    bool plainShape_ = true;
    bool plainOnly_ = false;  // every record of the plain shape
};

TEST(ReadNameRecords, GivesEachRecordAsTheDownloadDecodesItOnRandomPages)
{
    std::mt19937 random(20240611);
    int plainShaped = 0;
    for (int round = 0; round < 3000; ++round) {
        const RandomNamePage page(random);
        const std::string text = DecodeWebText(page.json());
        SCOPED_TRACE(page.json());
        ExpectRead(text, page.expected());
        if (page.plainShape()) {
            plainShaped += !page.expected().names.empty();
            ASSERT_EQ(PlainSearch(text), page.expected().names);
        }
        // Cut anywhere, the page is never taken as whole.
        const std::size_t cut = random() % text.size();
        ASSERT_NE(ReadNameRecords(std::string_view(text).substr(0, cut)).form, Form::Whole) << cut;
    }
    EXPECT_GT(plainShaped, 1000);
}

TEST(ReadNameRecords, LongAndDeepPagesAreReadInOnePass)
{
    std::string page = "[";
    for (int i = 0; i < 200000; ++i) page += R"({"author":"Someone""x":1})";
    ExpectRead(page + "]", {Form::Whole, 200000, 200000, {}});
    // Nesting a million deep, cut off or closed.
    const std::string deep = "[" + std::string(1000000, '[');
    EXPECT_EQ(ReadNameRecords(deep).form, Form::CutOff);
    EXPECT_EQ(ReadNameRecords(deep + std::string(1000001, ']')).form, Form::Whole);
    EXPECT_EQ(ReadNameRecords(deep + std::string(1000000, '}')).form, Form::Foreign);
    // A string that never closes, full of escaped quotes.
    std::string open = R"([{"author":")";
    for (int i = 0; i < 200000; ++i) open += "\\\"";
    EXPECT_EQ(ReadNameRecords(open).form, Form::CutOff);
}

std::vector<std::string> Flat(const std::vector<ExsiccataRecord>& records)
{
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(std::to_string(r.tid) + "|" + r.title + "|" + r.abbrev);
    return out;
}

TEST(ExtractExsiccatae, TakesIdentifierAndTheNextTwoQuotedValues)
{
    const FoundExsiccatae page = ExtractExsiccatae(
        R"([{"ometid":12"title":"Lichenes Exs.""abbreviation":"Lich. Exs."}{"ometid":007"title":"T""abbreviation":"A"})"
        R"({"ometid":5"title":"""abbreviation":"E"}{"ometid":6"title":"T6""abbreviation":"A6"}])");
    // The empty title of 5 gives no row; the search goes on at the next identifier.
    EXPECT_EQ(Flat(page.records), (std::vector<std::string>{"12|Lichenes Exs.|Lich. Exs.", "7|T|A", "6|T6|A6"}));
    EXPECT_TRUE(page.refusedIds.empty());
    EXPECT_EQ(page.form, ListForm::Whole);
    EXPECT_EQ(page.listed, 4u);
    EXPECT_EQ(page.unread, 1u);
}

TEST(ExtractExsiccatae, IdentifiersThatAreNoPlainIntegerAreNamedNotStored)
{
    const struct {
        std::string written;  // the identifier as the page writes it
        std::string named;    // how it is named; empty: taken
    } cases[] = {
        {"12", ""},
        {"0", ""},
        {"9223372036854775807", ""},
        {"9223372036854775808", "9223372036854775808"},
        {"1.5", "1.5"},
        {"1e3", "1e3"},
        {"1E+3", "1E+3"},
        {R"("7")", R"("7")"},
        {"-", "-"},
        {"-5", "-5"},
        {"", "(empty)"},
        // Blanks before the value are named with it, blanks alone are nothing.
        {" 12", " 12"},
        {" \"7\"", " \"7\""},
        {"  ", "(empty)"},
        {"null", "null"},
        {"12:", "12:"},
        {"12abc", "12abc"},
        {std::string(60, '4') + ".5", std::string(40, '4') + "..."},
    };
    std::string page = "[";
    std::vector<std::string> taken;
    std::vector<std::string> named;
    for (const auto& c : cases) {
        page += R"({"ometid":)" + c.written + R"(,"title":"T)" + c.written + R"(","abbreviation":"A"})";
        if (c.named.empty())
            taken.push_back(c.written + "=" + c.written);
        else
            named.push_back(c.named);
    }
    // As the download leaves it: no comma before a quote.
    const FoundExsiccatae found = ExtractExsiccatae(DecodeWebText(page + "]"));
    std::vector<std::string> stored;
    for (const auto& r : found.records) stored.push_back(r.title.substr(1) + "=" + std::to_string(r.tid));
    EXPECT_EQ(stored, taken);
    EXPECT_EQ(found.refusedIds, named);
    EXPECT_EQ(found.form, ListForm::Whole);
    // Each series is stored or named: none is counted as unread besides.
    EXPECT_EQ(found.unread, 0u);

    // A long one is never cut inside a character.
    const std::string wide = "\"" + std::string(38, 'x') + "\xC3\xA9\xC3\xA9\"";
    EXPECT_EQ(ExtractExsiccatae(R"([{"ometid":)" + wide + "}]").refusedIds,
              std::vector<std::string>{"\"" + std::string(38, 'x') + "..."});
}

TEST(ExtractExsiccatae, TellsWhetherTheListOfSeriesCloses)
{
    const std::string whole = R"([{"ometid":1"title":"T""abbreviation":"Ab251"}])";
    const struct {
        std::string page;
        ListForm form;
        bool closed;
    } cases[] = {
        {whole, ListForm::Whole, true},
        {whole + " \r\n", ListForm::Whole, true},
        {R"({"count":1"results":)" + whole + R"("next":null})", ListForm::Whole, true},
        {whole.substr(0, whole.size() - 1), ListForm::CutOff, false},
        {whole.substr(0, whole.find("251")), ListForm::CutOff, false},
        {R"({"count":1"results":)" + whole, ListForm::CutOff, true},
        {whole + "<!-- cached -->", ListForm::Foreign, true},
        {R"({"results":)" + whole + R"("next":null} GARBAGE)", ListForm::Foreign, true},
        {"<html><body>" + whole + "</body></html>", ListForm::Foreign, false},
        {R"([{"ometid":1]])", ListForm::Foreign, false},
        {"", ListForm::Foreign, false},
    };
    for (const auto& c : cases) {
        const FoundExsiccatae found = ExtractExsiccatae(c.page);
        EXPECT_EQ(found.form, c.form) << c.page;
        EXPECT_EQ(found.listClosed, c.closed) << c.page;
    }
}

TEST(ExtractExsiccatae, CountsEachSeriesOfTheListThatGivesNoRowOnce)
{
    const std::string good = R"({"ometid":2"title":"T""abbreviation":"A"})";
    const struct {
        const char* what;
        std::string page;
        std::size_t rows;
        std::size_t refused;
        std::size_t unread;
    } cases[] = {
        {"an empty title", R"([{"ometid":1"title":"""abbreviation":"A"})" + good + "]", 1, 0, 1},
        {"a null title", R"([{"ometid":1"title":null"abbreviation":"A"})" + good + "]", 1, 0, 1},
        {"no identifier", R"([{"title":"T""abbreviation":"A"})" + good + "]", 1, 0, 1},
        {"an escaped quote, then a colon, in the title",
         R"([{"ometid":1"title":"A \"B\": c""abbreviation":"X"})" + good + "]", 1, 0, 1},
        {"elements that are no series", "[" + good + " null 7 \"x\"]", 1, 0, 3},
        // A series named for its identifier is not counted again.
        {"a refused identifier beside an unread series",
         R"([{"ometid": 1"title":"T""abbreviation":"A"}{"ometid":3"title":null})" + good + "]", 1, 1, 1},
        // Rows from a nested series or from outside the list stand for no other series of the list.
        {"one series giving two rows",
         R"([{"ometid":1"title":"T""abbreviation":"A""part":)" + good + R"(}{"ometid":3"title":null}])", 2, 0, 1},
        {"rows from outside the list",
         R"({"first":{"ometid":8"title":"X""abbreviation":"Y"}"results":[{"title":null})" + good +
             R"(]"next":{"ometid":9"title":"X""abbreviation":"Y"}})",
         3, 0, 1},
        {"a series whose values are taken by the one before", R"([{"ometid":1}{"title":"T""abbreviation":"A"}])", 1,
         0, 1},
    };
    for (const auto& c : cases) {
        const FoundExsiccatae found = ExtractExsiccatae(c.page);
        EXPECT_EQ(found.form, ListForm::Whole) << c.what;
        EXPECT_EQ(found.records.size(), c.rows) << c.what;
        EXPECT_EQ(found.refusedIds.size(), c.refused) << c.what;
        EXPECT_EQ(found.unread, c.unread) << c.what;
    }
}

TEST(ExtractExsiccatae, FindsWhatAPlainSearchFindsOnMixedPages)
{
    static const PerlPattern plain(R"(ometid":([0-9]+)[^:]+:"([^"]+)[^:]+:"([^"]+))");
    // Pieces of series, malformed ones included, so that matches and near misses are frequent.
    const char* pieces[] = {"ometid\":", "ometid\":1", "\"", ":", ":\"", "\"\"", "1", "23", "-", "ab", ",", "\n",
                            "::", ":\"ab", "ab:", "\"x\"", ".5", "}", "\"t\":\"ab\"", "ometid\":12\"t\":\"a:\"\"b\":\"c\""};
    std::mt19937 random(20240612);
    for (int round = 0; round < 20000; ++round) {
        std::string page;
        const int length = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i) page += pieces[random() % std::size(pieces)];
        std::vector<ExsiccataRecord> expected;
        PerlPattern::Match m;
        for (std::size_t from = 0; plain.find(page, from, m); from = m.end()) {
            // Only digits that JSON ends there, and that fit 64 bits, make an identifier.
            const std::string_view digits = m.group(page, 1);
            std::int64_t tid = 0;
            const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), tid);
            if (std::string_view(",}]\" \t\r\n").find(page[m.bounds[3]]) == std::string_view::npos ||
                error != std::errc())
                continue;
            expected.push_back({tid, std::string(m.group(page, 2)), std::string(m.group(page, 3))});
        }
        ASSERT_EQ(Flat(ExtractExsiccatae(page).records), Flat(expected)) << page;
    }
}

TEST(ExtractExsiccatae, AHostilePageEndsQuickly)
{
    // The plain pattern takes seconds on this page, minutes on a megabyte of it.
    const std::string head = "ometid\":1,:\"";
    std::string page = head + std::string((160 << 10) - head.size(), 'a');
    EXPECT_TRUE(ExtractExsiccatae(page).records.empty());
    page += R"(,{"ometid":9,"title":"T","abbreviation":"A"})";
    EXPECT_EQ(Flat(ExtractExsiccatae(page).records), std::vector<std::string>{"9|T|A"});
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
