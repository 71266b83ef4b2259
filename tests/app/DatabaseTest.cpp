// The SQLite layer and the empty-database tool.
#include <filesystem>
#include <limits>
#include <vector>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "AppTestSupport.h"
#include "Database.h"
#include "EmptyDatabase.h"

namespace {

// Each test gets a fresh program folder whose database the folder fixture creates, opened in
// SetUp; program is declared before db, so the folder exists for the connection's whole life and
// is removed only after it.
class DatabaseTest : public testing::Test {
protected:
    void SetUp() override { db.Open(program.file("Quenwick.db")); }

    // Column names of a table, in order.
    std::vector<std::string> Columns(const std::string& table)
    {
        TSQLQuery q(db);
        q.setSQL(QString::fromStdString("PRAGMA table_info(" + table + ")"));
        q.Open();
        std::vector<std::string> names;
        for (; !q.Eof(); q.Next()) names.push_back(q.FieldByName("name").AsString().toStdString());
        return names;
    }

    ProgramFolderFixture program;
    TSQLConnection db;
};

// Comparing whole ordered lists means a column added, dropped or moved by the empty-database tool
// fails this test.
TEST_F(DatabaseTest, EmptyDatabaseHasEveryTableWithItsColumnsInOrder)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(Columns("VascSciName"), Names{"Name"});
    EXPECT_EQ(Columns("LichSciName"), Names{"Name"});
    EXPECT_EQ(Columns("BryoSciName"), Names{"Name"});
    EXPECT_EQ(Columns("LichExsiccati"), (Names{"Abbrev", "Title", "Tid"}));
    EXPECT_EQ(Columns("BryoExsiccati"), (Names{"Abbrev", "Title", "Tid"}));
    EXPECT_EQ(Columns("Countries"), (Names{"Country", "State", "County"}));
}

TEST_F(DatabaseTest, BoundValuesWithQuotesAreStoredAsTheyAreAndChangeNoStatement)
{
    // Quote characters, text that would end a statement and start another, and non-ASCII text:
    // each must go in as a bound value and come back unchanged.
    const std::string values[] = {
        "O'Brien County",
        "x'); DROP TABLE Countries; --",
        "\"Quoted\" \"\" state",
        "' OR '1'='1",
        "Zürich",
    };
    for (const std::string& v : values)
        EXPECT_EQ(db.ExecuteDirect("INSERT INTO Countries (Country, State, County) VALUES (?, ?, ?)", {"Land", v, v}), 1);

    TSQLQuery q(db);
    for (const std::string& v : values) {
        SCOPED_TRACE(v);
        q.setSQL("SELECT State, County FROM Countries WHERE State = ?");
        // Exactly one row per value, found by State while County is read in lower case, shows no
        // value merged with or altered another.
        q.Open({v});
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("county").AsString().toStdString(), v);
        q.Next();
        EXPECT_TRUE(q.Eof());
    }
    q.setSQL("SELECT count(*) AS n FROM Countries");
    q.Open();
    // Five rows and the table still there: the DROP text was stored as data, not run.
    EXPECT_EQ(q.FieldByName("N").AsString(), "5");

    // Two statements in one text are refused before either runs.
    EXPECT_THROW(db.ExecuteDirect("DELETE FROM Countries; DROP TABLE Countries"), SqlError);
    // The same count query, reopened after the refused text, shows that the DELETE half did not
    // run either.
    q.Open();
    EXPECT_EQ(q.FieldByName("n").AsString(), "5");
    // The number of values must match the statement's parameters.
    EXPECT_THROW(db.ExecuteDirect("DELETE FROM Countries WHERE Country = ?"), SqlError);
    EXPECT_THROW(db.ExecuteDirect("DELETE FROM Countries WHERE Country = ?", {"a", "b"}), SqlError);
}

TEST_F(DatabaseTest, ColumnsAreFoundWithoutRegardToLetterCase)
{
    // One row with text and integer values, one with NULLs, so both kinds of field can be read
    // back.
    db.ExecuteDirect("INSERT INTO LichExsiccati (Abbrev, Title, Tid) VALUES (?, ?, ?)", {"Lich. Exs.", "Lichenes", 42});
    db.ExecuteDirect("INSERT INTO LichExsiccati (Abbrev, Title, Tid) VALUES (?, ?, ?)", {"No Tid", nullptr, nullptr});
    TSQLQuery q(db);
    q.setSQL("SELECT Abbrev, Tid FROM LichExsiccati ORDER BY Abbrev");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2u);
    EXPECT_EQ(q.FieldByName("ABBREV").AsString(), "Lich. Exs.");
    EXPECT_EQ(q.FieldByName("TID").AsString(), "42");
    q.Next();
    // A NULL also reads as empty text, so IsNull is the only way to tell it from an empty string.
    EXPECT_TRUE(q.FieldByName("tid").IsNull());
    EXPECT_EQ(q.FieldByName("tid").AsString(), "");
    // Only selected columns can be fetched; an unselected name throws rather than giving a null
    // field.
    EXPECT_THROW(q.FieldByName("Title"), SqlError);  // not selected

    // A new statement replaces the open result; an empty result is at its end at once.
    q.setSQL("SELECT Name FROM VascSciName");
    // setSQL alone already closes the previous result, before any Open.
    EXPECT_FALSE(q.Active());
    q.Open();
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.Eof());
}

TEST_F(DatabaseTest, AQueryThatFailsPartWayLeavesNoRows)
{
    // abs() of the smallest integer overflows: the second row fails after the first was read.
    db.ExecuteDirect("INSERT INTO LichExsiccati (Abbrev, Title, Tid) VALUES (?, ?, ?)", {"A", "first", 7});
    // The smallest long long is the one 64-bit integer whose absolute value does not fit, so
    // SQLite's abs() raises an integer-overflow error on this row only.
    db.ExecuteDirect("INSERT INTO LichExsiccati (Abbrev, Title, Tid) VALUES (?, ?, ?)",
                     {"B", "second", std::numeric_limits<long long>::min()});
    TSQLQuery q(db);
    q.setSQL("SELECT Abbrev, abs(Tid) AS Tid FROM LichExsiccati");  // rows in the order they were added
    // The second row's error comes out of Open itself, and the first row, already read, is not
    // kept: the query is left inactive and empty.
    EXPECT_THROW(q.Open(), SqlError);
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0u);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted)
{
    // Counts through the same connection, so inside a transaction it sees that transaction's own
    // uncommitted insert.
    auto count = [this] {
        TSQLQuery q(db);
        q.setSQL("SELECT count(*) AS n FROM BryoSciName");
        q.Open();
        return q.FieldByName("n").AsString().toInt();
    };
    {
        SqlTransaction t(db);
        db.ExecuteDirect("INSERT INTO BryoSciName (Name) VALUES (?)", {"Sphagnum L."});
        EXPECT_EQ(count(), 1);
    }
    // Leaving the block without Commit rolled the insert back.
    EXPECT_EQ(count(), 0);
    {
        SqlTransaction t(db);
        db.ExecuteDirect("INSERT INTO BryoSciName (Name) VALUES (?)", {"Sphagnum L."});
        t.Commit();
    }
    // After Commit the row outlives the transaction object.
    EXPECT_EQ(count(), 1);
}

TEST(DatabaseOpen, FailsOnAMissingFileOrAFileThatIsNoDatabaseAndCreatesNothing)
{
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        const char* error;
    };
    const Case cases[] = {
        {"missing", nullptr, "unable to open database file"},
        {"text", "Country,State,County\n", "file is not a database"},
        {"empty file", "", nullptr},  // SQLite takes an empty file for an empty database
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder without a database for each case, so nothing one case leaves behind reaches the
        // next.
        ProgramFolderFixture program(false);
        const std::string path = program.file("Quenwick.db");
        if (c.content) WriteFileBytes(path, c.content);
        TSQLConnection db;
        if (c.error) {
            try {
                db.Open(path);
                ADD_FAILURE() << "opened";
            } catch (const SqlError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            // A failed Open leaves the connection not connected.
            EXPECT_FALSE(db.Connected());
        } else {
            db.Open(path);
            EXPECT_TRUE(db.Connected());
            db.Close();
        }
        // Opening creates no file where there was none and leaves no journal or other file beside
        // an existing one.
        EXPECT_EQ(program.entries(), c.content ? std::vector<std::string>{"Quenwick.db"} : std::vector<std::string>{});
        if (c.content) {
            // The existing file's bytes are untouched by the open attempt.
            EXPECT_EQ(ReadFileBytes(path), c.content);
        }
    }
}

TEST(EmptyDatabaseTool, LeavesAnExistingFileByteForByte)
{
    // A database with rows of its own, a text file and an empty file are all left alone.
    ProgramFolderFixture withRows;
    {
        // The connection is closed at the end of this block, before the file's bytes are read for
        // comparison.
        TSQLConnection db;
        db.Open(withRows.file("Quenwick.db"));
        db.ExecuteDirect("INSERT INTO Countries VALUES (?, ?, ?)", {"USA", "Maine", "Knox"});
    }
    const std::string dbBytes = ReadFileBytes(withRows.file("Quenwick.db"));

    struct Case {
        const char* name;
        std::string path;
        std::string bytes;
    };
    ProgramFolderFixture others(false);
    WriteFileBytes(others.file("Text.db"), "not a database\r\n");
    WriteFileBytes(others.file("Empty.db"), "");
    const Case cases[] = {
        {"database with rows", withRows.file("Quenwick.db"), dbBytes},
        {"text file", others.file("Text.db"), "not a database\r\n"},
        {"empty file", others.file("Empty.db"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Any existing file counts as already there, whether or not it is a database, and the tool
        // does not rewrite it.
        EXPECT_EQ(CreateEmptyDatabase(c.path, error), EmptyDatabaseResult::AlreadyThere);
        EXPECT_TRUE(ReadFileBytes(c.path) == c.bytes);
    }

    // A folder that cannot take the file: a failure, and nothing is left behind.
    std::string error;
    // A path in a folder that does not exist makes creation fail, and the error text carries the
    // system's message.
    EXPECT_EQ(CreateEmptyDatabase(others.file("no-such-folder/Quenwick.db"), error), EmptyDatabaseResult::Failed);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace

namespace {

TEST(EmptyDatabaseTool, PublishesTheWholeDatabaseUnderItsNameAndLeavesNoTemporary)
{
    TempDir folder;
    std::string error;
    // Checked straight through the SQLite C API, read-only, so the result does not depend on the
    // program's own database layer.
    ASSERT_EQ(CreateEmptyDatabase(folder.file("Quenwick.db"), error), EmptyDatabaseResult::Created) << error;

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    // Only the finished database is in the folder: no temporary used while building it remains.
    EXPECT_EQ(names, std::vector<std::string>{"Quenwick.db"});

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(folder.file("Quenwick.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // Six tables, the same six whose columns are checked by name in the fixture test.
    EXPECT_EQ(sqlite3_column_int(count, 0), 6);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

}  // namespace
