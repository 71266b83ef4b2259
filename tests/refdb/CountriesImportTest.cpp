// The countries import: the page through the browser window, cleaned, cut into rows and stored.
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include "ClampedProgressBar.h"
#include "Globals.h"
#include "RefdbTestSupport.h"
#include "Renamer.h"
#include "Wait.h"
#include "Web.h"
#include "WebBrowser.h"

namespace {

using Texts = std::vector<std::string>;

// RootMarkup returns the root element as upper-case tag markup, without the doctype or the
// trailing newline. Cleaning then drops only the bare four-letter capital tags HTML, HEAD and
// BODY, with their closing forms. BR, lower-case br, TITLE, P and SPAN with attributes all stay.
// '&AMP;' becomes '&' and '&amp;amp;' becomes '&amp;', while '&lt;' is left alone.
TEST(CountriesText, CapitalTagsOfFourLettersGoAndAmpersandsAreMadeWhole)
{
    EXPECT_EQ(RootMarkup("<!DOCTYPE html><html><head></head><body>a<br>b</body></html>\n"),
              "<HTML><HEAD></HEAD><BODY>a<BR>b</BODY></HTML>");
    EXPECT_EQ(CleanCountriesText("<HTML><HEAD></HEAD><BODY>'A &AMP; B'<BR>x<br><TITLE>t</TITLE><P>"
                                 "<SPAN class=\"c\">&lt;&amp;amp;</BODY></HTML>"),
              "'A & B'<BR>x<br><TITLE>t</TITLE><P><SPAN class=\"c\">&lt;&amp;");
}

// Accepted rows show that double quotes work, doubled quotes unescape, NULL stays null, numbers
// keep their kind, and injected SQL stays one literal. Rejected rows have two or four values, a
// bare word, an unclosed quote, a stray quote, or nothing at all.
TEST(CountriesText, RowsAreThreeSqlLiterals)
{
    const struct {
        const char* row;
        bool ok;
        Texts values;  // kind:text
    } cases[] = {
        {"'USA','Minnesota','Ramsey'", true, {"t:USA", "t:Minnesota", "t:Ramsey"}},
        {" \"Côte d'Ivoire\" , 'O''Brien, Co.' ,NULL ", true, {"t:Côte d'Ivoire", "t:O'Brien, Co.", "n:"}},
        {"'A', 12, -3.5e1", true, {"t:A", "i:12", "r:-35"}},
        {"'x''); DROP TABLE Countries; --','a','b'", true, {"t:x'); DROP TABLE Countries; --", "t:a", "t:b"}},
        {"'A','B'", false, {}},
        {"'A','B','C','D'", false, {}},
        {"'A','B',C", false, {}},
        {"'A','B','C", false, {}},
        {"'A','B','it's'", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SqlValues values;
        ASSERT_EQ(ParseCountryRow(QString::fromUtf8(c.row), values), c.ok) << c.row;
        if (!c.ok) continue;
        Texts got;
        for (const SqlValue& v : values) {
            switch (v.kind()) {
            case SqlValue::Kind::Text: got.push_back("t:" + v.text()); break;
            case SqlValue::Kind::Integer: got.push_back("i:" + std::to_string(v.integer())); break;
            // Real values are cut to int for the comparison, so -3.5e1 shows as "r:-35".
            case SqlValue::Kind::Real: got.push_back("r:" + std::to_string(static_cast<int>(v.real()))); break;
            case SqlValue::Kind::Null: got.push_back("n:"); break;
            }
        }
        EXPECT_EQ(got, c.values) << c.row;
    }
}

// Each test starts with the main window, its browser window and one old Countries row, which a
// failed import must leave in place.
class CountriesImportTest : public testing::Test, public UpdateFixture {
protected:
    void SetUp() override
    {
        recorder->expectMessage("Select either Code 39 or Code 128");
        form = new TForm1(program.folder());
        web = new TWebForm(form);
        WebBrowser::Limits limits;
        // The short stall and total limits make the endless page in one test fail within about two
        // seconds.
        limits.stallTimeoutMs = 1000;
        limits.totalTimeoutMs = 2000;
        web->Browser->setLimits(limits);
        exec("INSERT INTO Countries VALUES ('Old', 'Old state', 'Old county')");
    }
    void TearDown() override { delete form; }

    // Serves the page, runs the command and waits until the import has ended.
    void import(TestHttpServer::Page page)
    {
        server.setPage("/UpdateCountries.php", page);
        StartCountriesImport(server.url("/UpdateCountries.php"));
        EXPECT_TRUE(web->isVisible());
        EXPECT_EQ(WaitForm->LowerLabel->text(), "Countries");
        // Waits up to 8 s until every expected message has been shown and the browser window has
        // hidden, which marks the end of the import.
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->allExpectedShown() && !web->isVisible(); }, 8000));
    }
    Texts rows()
    {
        TSQLQuery q(db);
        // typeof(County) tells a stored NULL from text, since AsString shows a NULL as empty, as
        // in "Canada|Qu&ebec||null".
        q.setSQL("SELECT Country, State, County, typeof(County) AS kind FROM Countries ORDER BY rowid");
        q.Open();
        Texts out;
        for (; !q.Eof(); q.Next())
            out.push_back((q.FieldByName("Country").AsString() + "|" + q.FieldByName("State").AsString() + "|" +
                           q.FieldByName("County").AsString() + "|" + q.FieldByName("kind").AsString())
                              .toStdString());
        return out;
    }

    TForm1* form = nullptr;
    TWebForm* web = nullptr;
    const Texts old{"Old|Old state|Old county|text"};
};

// A page whose cleaned text is at least `length` characters: blanks after the rows form no row.
QByteArray Padded(const QByteArray& rows, int length)
{
    // Adds blanks after the rows until the rows reach length bytes; for example, 30 bytes of rows
    // with length 100 get 70 blanks. When the rows are already longer, std::max keeps the padding
    // at zero.
    return "<html><head></head><body>" + rows + QByteArray(std::max<qsizetype>(0, length - rows.size()), ' ') +
           "</body></html>";
}

TEST_F(CountriesImportTest, AGoodPageReplacesTheRowsAndSaysComplete)
{
    recorder->expectMessage("Complete");
    import({200, Padded("'USA','Minnesota','Ramsey'<br>\r\n'Canada', 'Qu&amp;ebec', NULL<br>"
                        "'Côte d''Ivoire','x''); DROP TABLE Countries; --','\"q\"'<br>", 100), false});
    // Rows keep page order, 'Qu&amp;ebec' arrives as 'Qu&ebec', and the injected statement is
    // stored as plain text.
    EXPECT_EQ(rows(), (Texts{"USA|Minnesota|Ramsey|text", "Canada|Qu&ebec||null",
                             "Côte d'Ivoire|x'); DROP TABLE Countries; --|\"q\"|text"}));
    EXPECT_FALSE(WaitForm->isVisible());
    EXPECT_EQ(WaitForm->ProgressBar1->position(), 100);
}

TEST_F(CountriesImportTest, ShortErrorAndEndlessPagesKeepTheOldRows)
{
    // 99 characters after cleaning.
    const QByteArray row = "'USA','Minnesota','Ramsey'";
    // The row is 26 characters, so 73 blanks make 99 characters once the HTML and BODY tags are
    // removed: one short of enough.
    QByteArray short99 = "<HTML><BODY>" + row + QByteArray(99 - row.size(), ' ') + "</BODY></HTML>";
    // Each page must fail: one too short, one with status 500 despite a good body, and one that
    // never ends.
    TestHttpServer::Page pages[] = {
        {200, short99, false},
        {500, Padded("'USA','Minnesota','Ramsey'<BR>", 300), false},
        {200, "", true},
    };
    for (const auto& page : pages) {
        // UpdatingAll is set again for each page, because every failure clears it.
        UpdatingAll = true;
        recorder->expectMessage("Unable to download new data...");
        import(page);
        EXPECT_EQ(rows(), old);
        EXPECT_FALSE(WaitForm->isVisible());
        EXPECT_FALSE(UpdatingAll);
    }
    // 100 characters are enough.
    QByteArray page100 = "<HTML><BODY>" + row + QByteArray(100 - row.size(), ' ') + "</BODY></HTML>";
    recorder->expectMessage("Complete");
    import({200, page100, false});
    EXPECT_EQ(rows(), Texts{"USA|Minnesota|Ramsey|text"});
}

TEST_F(CountriesImportTest, BadRowsAreCountedAndAPageOfOnlyBadRowsChangesNothing)
{
    // The two bad rows are "'broken" and "'D','E'". The empty piece between two BR tags forms no
    // row and is not counted.
    recorder->expectMessage("2 rows of the countries page could not be read or stored and were left out.")
        .expectMessage("Complete");
    import({200, Padded("'A','B','C'<BR>'broken<BR>'D','E'<BR><BR>'F','G','H'<BR>", 200), false});
    EXPECT_EQ(rows(), (Texts{"A|B|C|text", "F|G|H|text"}));

    recorder->expectMessage("1 row of the countries page could not be read or stored and was left out.")
        .expectMessage("Unable to download new data...");
    import({200, Padded("<P>This page is not what you are looking for, but it is long enough to be read.</P>", 200), false});
    EXPECT_EQ(rows(), (Texts{"A|B|C|text", "F|G|H|text"}));
}

TEST_F(CountriesImportTest, UpdateAllsChainEndsAfterItsLastStep)
{
    UpdatingAll = true;
    // Starting at step 5, the import moves the chain to step 6, clears UpdatingAll and reports
    // that all databases are updated.
    UpdateAllStep = 5;
    recorder->expectMessage("All databases updated");
    import({200, Padded("'A','B','C'<BR>", 120), false});
    EXPECT_FALSE(UpdatingAll);
    EXPECT_EQ(UpdateAllStep, 6);
}

TEST_F(CountriesImportTest, FiftyThousandRowsImportInSeconds)
{
    QByteArray body = "<html><body>";
    // The 50000 rows cycle through 200 countries and 3000 states, each with its own county.
    for (int i = 0; i < 50000; ++i)
        body += "'Country " + QByteArray::number(i % 200) + "','State " + QByteArray::number(i % 3000) +
                "','County " + QByteArray::number(i) + "'<br>\n";
    body += "</body></html>";
    recorder->expectMessage("Complete");
    const auto start = std::chrono::steady_clock::now();
    import({200, body, false});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(rows().size(), 50000u);
    // The import alone, again on the same text, to tell it from the page load.
    const auto again = std::chrono::steady_clock::now();
    // Imports the same cleaned text again, straight through the main window's connection and
    // without the browser. The stored count is the number of rows this call wrote.
    EXPECT_EQ(ImportCountryRows(form->SQLConnection1, CleanCountriesText(RootMarkup(QString::fromUtf8(body)))).stored, 50000);
    const double importSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
    std::printf("50000 rows, %lld bytes: load and import %.2f s, import alone %.2f s\n",
                static_cast<long long>(body.size()), seconds, importSeconds);
}

}  // namespace
