// Refilling a scientific-name table from a local portal: paging, failures, the restore.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QLabel>
#include "ClampedProgressBar.h"
#include "Globals.h"
#include "ReferenceUpdates.h"
#include "RefdbTestSupport.h"
#include "Wait.h"

namespace {

using Names = std::vector<std::string>;

// These names are put into LichSciName before each test, and every failure case expects exactly
// them back.
const Names Old = {"Old name A.", "Old name B."};
// The lichen taxonomy path below the local server; requests are matched against it with
// limit=10000 and an offset.
const std::string Taxonomy = "/lichen/portal/api/v2/taxonomy";

class NameUpdateTest : public testing::Test, public UpdateFixture {
protected:
    // SetUp runs after UpdateFixture's constructor, so the database is already open when the old
    // names go in.
    void SetUp() override { fill("LichSciName", Old); }

    // Serves the lichen taxonomy: page(offset) for each request.
    void serve(std::function<TestHttpServer::Page(int offset)> page)
    {
        server.setHandler([page](const QString& path) {
            // Only requests that start with this exact prefix get a page; any other path gets an
            // empty 404.
            const QString prefix = QString::fromStdString(Taxonomy) + "?limit=10000&offset=";
            if (!path.startsWith(prefix)) return TestHttpServer::Page{404, "", false};
            // The text after offset= is passed to page as a number; QString::toInt gives 0 for
            // text it cannot read.
            return page(path.mid(prefix.size()).toInt());
        });
    }
    // The tests' expected requests carry limit=10000 even though 50000 is passed here.
    bool update() { return UpdateSciNameTable(db, portals().lichenTaxonomy(), "LichSciName", 50000); }
    Names names() { return column("LichSciName", "Name"); }
    // Collects the texts of the message boxes recorded so far, in the order they were shown.
    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const auto& box : recorder->shown) texts.push_back(box.text);
        return texts;
    }
};

// A full page of 10000 names, numbered from offset, so the names at offset 10000 run from "Lichen
// 10000" to "Lichen 19999".
TestHttpServer::Page Full(int offset) { return {200, NamePage("Lichen", offset, 10000), false}; }

TEST_F(NameUpdateTest, AFullPageThenAShortOneStoresEveryNameInOrder)
{
    // Offset 0 gets 10000 names and offset 10000 gets 3. The short page ends the paging, giving
    // two requests and 10000 + 3 = 10003 stored rows.
    serve([](int offset) { return offset == 0 ? Full(0) : TestHttpServer::Page{200, NamePage("Lichen", offset, 3), false}; });
    recorder->expectMessage("Update complete");
    EXPECT_TRUE(update());

    const Names stored = names();
    ASSERT_EQ(stored.size(), 10003u);
    EXPECT_EQ(stored.front(), "Lichen 0 Auth0");
    EXPECT_EQ(stored.back(), "Lichen 10002 Auth10002");
    // After a successful update, the replaced names are left in the table named backup.
    EXPECT_EQ(column("backup", "Name"), Old);
    EXPECT_EQ(server.requests(), QStringList({QString::fromStdString(Taxonomy) + "?limit=10000&offset=0",
                                              QString::fromStdString(Taxonomy) + "?limit=10000&offset=10000"}));
    EXPECT_EQ(WaitForm->UpperLabel->text(), "Downloading Data");
    EXPECT_EQ(WaitForm->ProgressBar1->position(), 25);  // first name of the page at offset 10000
    EXPECT_FALSE(WaitForm->isVisible());
}

TEST_F(NameUpdateTest, AnEmptyListAfterFullPagesIsTheEnd)
{
    // Offsets 0 and 10000 get full pages and offset 20000 gets an empty list. After full pages
    // that list counts as the end, not an error: three requests and 20000 names.
    serve([](int offset) { return offset < 20000 ? Full(offset) : TestHttpServer::Page{200, "{\"count\":0,\"results\":[]}", false}; });
    recorder->expectMessage("Update complete");
    EXPECT_TRUE(update());
    EXPECT_EQ(names().size(), 20000u);
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(NameUpdateTest, EveryFailureKeepsTheOldNamesAndSaysSo)
{
    // The page at offset 10000, closed after half its body has been sent.
    TestHttpServer::Page cut = Full(10000);
    cut.cutAfter = cut.body.size() / 2;
    // This page is used by the time-out case on page 2, whose first message names the server not
    // answering in time.
    TestHttpServer::Page stall{200, "", true};
    const struct {
        const char* what;
        std::function<TestHttpServer::Page(int)> page;
        std::vector<std::string> starts;  // the messages, each by its beginning
    } cases[] = {
        {"connection closed half-way on page 2", [&](int o) { return o == 0 ? Full(0) : cut; },
         {"Error: ", "Error. ", "Database restored from backup."}},
        {"server error on page 1", [](int) { return TestHttpServer::Page{500, "<h1>Internal Server Error</h1>", false}; },
         {"Error. ", "Database restored from backup."}},
        {"server error after a full page", [](int o) { return o == 0 ? Full(0) : TestHttpServer::Page{500, "[]", false}; },
         {"Error. ", "Database restored from backup."}},
        {"time-out on page 2", [&](int o) { return o == 0 ? Full(0) : stall; },
         {"Error: The server did not answer in time.  Update aborted.", "Error. ", "Database restored from backup."}},
        {"empty answer", [](int) { return TestHttpServer::Page{200, "", false}; },
         {"Error. the portal's answer held no names (HTTP status 200, text/html; charset=utf-8, empty, offset 0). "
          "Restoring backup.",
          "Database restored from backup."}},
        {"empty list on page 1", [](int) { return TestHttpServer::Page{200, "{\"count\":0,\"results\":[]}", false}; },
         {"Error. the portal's answer held no names (HTTP status 200, text/html; charset=utf-8, offset 0). "
          "Restoring backup.",
          "Database restored from backup."}},
        {"a full page of records without names, then the end",
         [](int o) {
             QByteArray page = NamePage("Lichen", o, o ? 2 : 10000);
             page.replace("scientificName", "sciname");
             return TestHttpServer::Page{200, page, false};
         },
         {"Error. the portal's answer held no names (HTTP status 200, text/html; charset=utf-8, offset 10000). "
          "Restoring backup.",
          "Database restored from backup."}},
        {"offset ignored", [](int) { return Full(0); },
         {"Error. The portal kept sending full pages past 100000 names, twice the number expected. Restoring backup.",
          "Database restored from backup."}},
    };
    // Each case expects the old names back, so the cases can run one after another on the same
    // table. The recorded boxes are cleared first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorder->shown.clear();
        // One message is expected per listed start, and the texts are checked only after the
        // update.
        for (std::size_t i = 0; i < c.starts.size(); ++i) recorder->expectMessage();
        serve(c.page);
        EXPECT_FALSE(update());
        EXPECT_EQ(names(), Old);
        const auto shown = messages();
        ASSERT_EQ(shown.size(), c.starts.size());
        // rfind(start, 0) returns 0 only when the shown text begins with start, so each message is
        // compared by its beginning.
        for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].rfind(c.starts[i], 0), 0u) << shown[i];
        EXPECT_FALSE(WaitForm->isVisible());
    }
    // A refused connection, through an address nobody listens on.
    recorder->shown.clear();
    // Three messages are expected for a refused connection, and only the first is checked, for the
    // word "refused".
    recorder->expectMessage().expectMessage().expectMessage();
    // Port 1 on the loopback address is used as an address nobody listens on, so the connection is
    // refused.
    EXPECT_FALSE(UpdateSciNameTable(db, "http://127.0.0.1:1/t", "LichSciName", 50000));
    EXPECT_EQ(names(), Old);
    ASSERT_EQ(recorder->shown.size(), 3u);
    EXPECT_NE(recorder->shown[0].text.find("refused"), std::string::npos) << recorder->shown[0].text;
}

TEST_F(NameUpdateTest, EscapesRawUtf8QuotesAndSqlTextAreStoredAsTheyCame)
{
    const QByteArray page = "[" + NameRecord(R"(Cladonia \u00e9l\u00E9gans)", "M\xC3\xBCll. Arg.") + "," +
                            NameRecord("x'); DROP TABLE LichSciName; --", "O'Brien \\\"Jr\\\"") + "," +
                            NameRecord("Lecanora", "") + "]";
    // The same three-record page comes back at every offset; it is short, so the paging stops
    // after it.
    serve([page](int) { return TestHttpServer::Page{200, page, false}; });
    recorder->expectMessage("Update complete");
    EXPECT_TRUE(update());
    // An escaped quote stays as it came, backslash and all, and no longer cuts the author short.
    EXPECT_EQ(names(), (Names{"Cladonia élégans Müll. Arg.", "x'); DROP TABLE LichSciName; -- O'Brien \\\"Jr\\\"",
                              "Lecanora "}));
}

TEST_F(NameUpdateTest, AFailedBackupEndsBeforeAnyRequest)
{
    // The backup fails because the table does not exist, and the message carries SQLite's own
    // error text.
    recorder->expectMessage("Unable to create database backup. no such table: NoSuchTable. Exiting.");
    EXPECT_FALSE(UpdateSciNameTable(db, portals().lichenTaxonomy(), "NoSuchTable", 50000));
    // No request reaches the server, and the old names in LichSciName are untouched.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(names(), Old);
}

TEST_F(NameUpdateTest, RefusedStatementsNeverLeaveTheTableEmpty)
{
    serve([](int offset) { return offset == 0 ? Full(0) : TestHttpServer::Page{200, NamePage("Lichen", offset, 3), false}; });

    // A refused INSERT on the first page: the old names come back.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON LichSciName WHEN NEW.Name = 'Lichen 10001 Auth10001' "
         "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    // The refused name is the second of the three names on the page at offset 10000, which comes
    // after the full first page.
    recorder->expectMessage("Error. refused by trigger. Restoring backup.").expectMessage("Database restored from backup.");
    EXPECT_FALSE(update());
    EXPECT_EQ(names(), Old);
    // The trigger is dropped so the second part of the test starts with ordinary inserts.
    exec("DROP TRIGGER refuse");

    // A refused DELETE is not caught by the update; nothing changed and nothing was fetched.
    server.setHandler(nullptr);
    exec("CREATE TRIGGER keep BEFORE DELETE ON LichSciName BEGIN SELECT RAISE(ABORT, 'kept'); END");
    const int before = server.requests().size();
    // The refused DELETE comes out of update as an SqlError, not as a false return.
    EXPECT_THROW(update(), SqlError);
    EXPECT_EQ(names(), Old);
    EXPECT_EQ(server.requests().size(), before);
    exec("DROP TRIGGER keep");
}

TEST_F(NameUpdateTest, AFailingRestoreStillLeavesTheOldNames)
{
    // "Poison" is among the old names; the trigger refuses it in the new page and in the restore.
    fill("LichSciName", {"Poison "});
    // LIKE 'Poison%' matches both the new "Poison " from the page and the old "Poison " row, so
    // the trigger refuses the insert and the restore alike.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON LichSciName WHEN NEW.Name LIKE 'Poison%' "
         "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    // NameRecord with an empty author makes the stored text "Poison ", with a trailing blank,
    // which the trigger matches.
    const QByteArray page = "[" + NameRecord("Poison", "") + "]";
    serve([page](int) { return TestHttpServer::Page{200, page, false}; });
    recorder->expectMessage("Error. refused by trigger. Restoring backup.");
    // The restore's own refusal escapes as SqlError, after only the first of the usual two
    // messages.
    EXPECT_THROW(update(), SqlError);
    // Even so, all three old rows remain, "Poison " included, in their old order.
    EXPECT_EQ(names(), (Names{"Old name A.", "Old name B.", "Poison "}));
}

TEST_F(NameUpdateTest, ALowParameterLimitSplitsThePageAllOrNone)
{
    // SQLite is capped at 7 bound parameters per statement, so a page of 10000 names cannot be
    // inserted as one statement.
    sqlite3_limit(db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 7);
    serve([](int offset) { return offset == 0 ? Full(0) : TestHttpServer::Page{200, NamePage("Lichen", offset, 5), false}; });
    recorder->expectMessage("Update complete");
    EXPECT_TRUE(update());
    const Names stored = names();
    ASSERT_EQ(stored.size(), 10005u);
    // Every 997th row (0, 997, 1994, …) is sampled to check both the text and the order across the
    // splits.
    for (std::size_t i = 0; i < stored.size(); i += 997)
        EXPECT_EQ(stored[i], "Lichen " + std::to_string(i) + " Auth" + std::to_string(i));

    // A statement refused in the middle of a split page leaves the names from before.
    serve([](int offset) { return TestHttpServer::Page{200, NamePage("Second", offset, offset ? 5 : 10000), false}; });
    // "Second 9000" lies deep inside the full first page, so the failure falls in the middle of
    // the split inserts. Afterwards the table must equal `stored` from the first run.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON LichSciName WHEN NEW.Name = 'Second 9000 Auth9000' "
         "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    recorder->expectMessage("Error. refused by trigger. Restoring backup.").expectMessage("Database restored from backup.");
    EXPECT_FALSE(update());
    EXPECT_EQ(names(), stored);
}

TEST_F(NameUpdateTest, UnderUpdateAllSuccessIsSilentAndTheWaitWindowStays)
{
    serve([](int offset) { return TestHttpServer::Page{200, NamePage("Lichen", offset, 2), false}; });
    // With UpdatingAll set, the two-name page is short, so a single request fills the table. No
    // message box is shown and the wait window is left visible.
    UpdatingAll = true;
    EXPECT_TRUE(update());
    EXPECT_TRUE(recorder->shown.empty());
    EXPECT_TRUE(WaitForm->isVisible());
    EXPECT_EQ(names(), (Names{"Lichen 0 Auth0", "Lichen 1 Auth1"}));
}

}  // namespace
