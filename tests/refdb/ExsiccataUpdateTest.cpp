// Refilling an exsiccata table from one portal answer.
#include <gtest/gtest.h>
#include "Globals.h"
#include "ReferenceUpdates.h"
#include "RefdbTestSupport.h"

namespace {

using Texts = std::vector<std::string>;
// The update is expected to ask for this one path, limit 1000 from offset 0, so a single answer
// refills the whole table. answer() registers each page under it.
const std::string Path = "/lichen/portal/api/v2/exsiccata?limit=1000&offset=0";

// Each test starts with LichExsiccati holding only the row in `old`. exec, server, db, recorder
// and portals come from UpdateFixture.
class ExsiccataUpdateTest : public testing::Test, public UpdateFixture {
protected:
    void SetUp() override
    {
        exec("INSERT INTO LichExsiccati (Abbrev, Title, Tid) VALUES ('Old', 'Old title', 1)");
    }
    // A later call replaces the page served under Path, which is how one test tries several
    // answers in turn.
    void answer(int status, QByteArray body) { server.setPage(QString::fromStdString(Path), {status, body, false}); }
    // True means the table was refilled. Failures return false, whether or not the backup was
    // restored.
    bool update() { return UpdateExsiccatiTable(db, portals().lichenExsiccatae(), "LichExsiccati"); }
    // Renders each row as "Abbrev|Title|Tid|kind", where kind is SQLite's typeof(Tid), so tests
    // also check that identifiers were stored as integers rather than text. Rows come in rowid
    // order, which is insertion order. With "backup" it reads the copy the update keeps.
    Texts rows(const std::string& table = "LichExsiccati")
    {
        TSQLQuery q(db);
        q.setSQL(QString::fromStdString("SELECT Abbrev, Title, Tid, typeof(Tid) AS kind FROM " + table + " ORDER BY rowid"));
        q.Open();
        Texts out;
        for (; !q.Eof(); q.Next())
            out.push_back((q.FieldByName("Abbrev").AsString() + "|" + q.FieldByName("Title").AsString() + "|" +
                           q.FieldByName("Tid").AsString() + "|" + q.FieldByName("kind").AsString())
                              .toStdString());
        return out;
    }
    // The seeded row as rows() renders it.
    const Texts old{"Old|Old title|1|integer"};
};

TEST_F(ExsiccataUpdateTest, StoresEveryMatchInOrderAndKeepsTheOldRowsInBackup)
{
    answer(200, ExsiccataPage({{"12", "Lichenes \\u00e9xs.", "L. Exs."},
                               {"007", "O'Brien's \\\"x'); DROP TABLE t; --", "Ab"},
                               {"12", "Twice", "Tw"}}));
    recorder->expectMessage("Update complete.");
    EXPECT_TRUE(update());
    // The quote inside the title ends it, as the pattern reads the text.
    EXPECT_EQ(rows(), (Texts{"L. Exs.|Lichenes éxs.|12|integer", "Ab|O'Brien's \\|7|integer", "Tw|Twice|12|integer"}));
    // After a successful update, the backup table holds the previous contents.
    EXPECT_EQ(rows("backup"), old);
}

TEST_F(ExsiccataUpdateTest, AnIdentifierNegativeOrTooLargeIsLeftOutAndNamed)
{
    // 9223372036854775807 is the largest signed 64-bit value and is kept. One more than that, and
    // any negative identifier, are refused.
    answer(200, ExsiccataPage({{"9223372036854775807", "Max", "M"}, {"9223372036854775808", "Over", "O"},
                               {"-12", "Minus", "m"}}));
    // The refused identifiers are listed in page order in one message, which comes before the
    // completion message.
    recorder->expectMessage("These exsiccatae were left out of LichExsiccati: their identifiers are negative, too "
                            "large or not plain whole numbers: 9223372036854775808, -12")
        .expectMessage("Update complete.");
    EXPECT_TRUE(update());
    EXPECT_EQ(rows(), (Texts{"M|Max|9223372036854775807|integer"}));
}

TEST_F(ExsiccataUpdateTest, AFullFirstPageIsStoredWithAWarning)
{
    std::vector<std::vector<std::string>> records;
    // Exactly 1000 records, equal to the limit in Path, so the incomplete-table warning must
    // appear.
    for (int i = 1; i <= 1000; ++i) records.push_back({std::to_string(i), "T" + std::to_string(i), "A"});
    // A series left out still counts towards the full page.
    records[499][0] = "1.5";
    answer(200, ExsiccataPage(records));
    recorder
        ->expectMessage("These exsiccatae were left out of LichExsiccati: their identifiers are negative, too large or "
                        "not plain whole numbers: 1.5")
        .expectMessage("The portal sent 1000 exsiccatae for LichExsiccati, as many as one request asks for: "
                       "the table may be incomplete.")
        .expectMessage("Update complete.");
    EXPECT_TRUE(update());
    // 1000 records minus the one refused "1.5" leaves 999 rows.
    EXPECT_EQ(rows().size(), 999u);
}

TEST_F(ExsiccataUpdateTest, FailuresLeaveTheTableAsItWas)
{
    // An empty answer: reported, nothing touched, not even backup.
    answer(200, "");
    recorder->expectMessage("The portal sent an empty answer for LichExsiccati. The table was not changed.");
    // An empty answer returns false before any backup is made, so reading backup then throws
    // SqlError.
    EXPECT_FALSE(update());
    EXPECT_EQ(rows(), old);
    EXPECT_THROW(rows("backup"), SqlError);

    // An answer without a match: the restore path.
    answer(404, "<html>Not found</html>");
    // The 404 page gives no match. The message carries the status and the content type, and the
    // backup is then copied back.
    recorder->expectMessage("Error:  the portal answered with an error status (HTTP status 404, text/html; "
                            "charset=utf-8).  Update cancelled, restoring backup.")
        .expectMessage("Database restored from backup.");
    EXPECT_FALSE(update());
    EXPECT_EQ(rows(), old);

    // A refused INSERT in the middle of the rows.
    answer(200, ExsiccataPage({{"1", "A", "a"}, {"2", "B", "b"}}));
    // The trigger aborts only the second insert, after Tid 1 went in, so the restore must also
    // remove that first new row.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON LichExsiccati WHEN NEW.Tid = 2 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    recorder->expectMessage("Error:  refused.  Update cancelled, restoring backup.")
        .expectMessage("Database restored from backup.");
    EXPECT_FALSE(update());
    EXPECT_EQ(rows(), old);
}

TEST_F(ExsiccataUpdateTest, AFourthColumnStopsTheBackup)
{
    exec("ALTER TABLE LichExsiccati ADD COLUMN Extra TEXT");
    answer(200, ExsiccataPage({{"1", "A", "a"}}));
    // The backup copies three values per row into a table that now has four columns. The failure
    // stops the update before the table is touched.
    recorder->expectMessage("Unable to create database backup. 4 values for 3 columns.  Exiting.");
    EXPECT_FALSE(update());
    EXPECT_EQ(rows(), old);
}

TEST_F(ExsiccataUpdateTest, UnderUpdateAllSuccessIsSilent)
{
    answer(200, ExsiccataPage({{"3", "C", "c"}}));
    // With the global UpdatingAll set, a success shows no message at all, not even "Update
    // complete.".
    UpdatingAll = true;
    EXPECT_TRUE(update());
    EXPECT_TRUE(recorder->shown.empty());
    EXPECT_EQ(rows(), (Texts{"c|C|3|integer"}));
}

}  // namespace
