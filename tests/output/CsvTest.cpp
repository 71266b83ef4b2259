// The CSV file: its path, the reader, and the writer with its prompts, header check and
// re-read when another program changed the file; the file is checked with Python's csv module.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "CsvFilePath.h"
#include "CsvLines.h"
#include "FieldTable.h"
#include "Globals.h"
#include "OutputTestSupport.h"
#include "ReadCsvRecord.h"
#include "RecordingUi.h"
#include "TempDir.h"
#include "WriteCsvRecord.h"

namespace {

// A recorder that lets a test act (as another program would) while a Yes/No box is open.
class HookedUi : public RecordingUi {
public:
    std::function<void()> whileAsking;
    bool askYesNo(const std::string& text, const std::string& caption) override {
        if (whileAsking) whileAsking();
        return RecordingUi::askYesNo(text, caption);
    }
};

struct PythonCsv {
    bool ok = false;
    bool bom = true;
    bool crlf = false;
    std::vector<std::vector<std::string>> rows;
};

// Reads the file with Python's csv module, as a spreadsheet importer would; a file that holds
// another program's Latin-1 rows is read as Latin-1.
PythonCsv ReadWithPython(const std::string& path, const std::string& encoding = "utf-8") {
    const std::string script =
        "import csv,json,sys\n"
        "raw=open(sys.argv[1],'rb').read()\n"
        "lines=raw.split(b'\\n')\n"
        "crlf=raw.endswith(b'\\r\\n') and all(l.endswith(b'\\r') for l in lines[:-1])\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding=sys.argv[2])))\n"
        "print(json.dumps({'bom':raw.startswith(b'\\xef\\xbb\\xbf'),'crlf':crlf,'rows':rows}))\n";
    const ToolRun run = RunTool("python3 -c " + ShellQuote(script) + " " + ShellQuote(path) + " " + ShellQuote(encoding));
    PythonCsv result;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(run.output)).object();
    if (run.exitCode != 0 || o.isEmpty()) return result;
    result.ok = true;
    result.bom = o["bom"].toBool();
    result.crlf = o["crlf"].toBool();
    for (const QJsonValue& row : o["rows"].toArray()) {
        result.rows.emplace_back();
        for (const QJsonValue& cell : row.toArray()) result.rows.back().push_back(cell.toString().toStdString());
    }
    return result;
}

class CsvFile : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFieldTable();
        for (FieldRecord& r : FieldTable) r.Selected = false;
        for (int f : {0, 2, 5, 9, 23}) FieldTable[f].Selected = true;
        host.destination = dest.path();
        setUi(&ui);
    }
    void TearDown() override {
        setUi(nullptr);
        EXPECT_TRUE(ui.allExpectedShown());
        EXPECT_FALSE(ui.unexpectedBoxes());
    }
    // The data-entry window's boxes for one specimen.
    void specimen(const std::string& catalog, const std::string& collector, const std::string& name = "",
                  const std::string& country = "", const std::string& exsiccataId = "") {
        host.entries.assign(Field::Count, "");
        host.entries[0] = catalog;
        host.entries[2] = collector;
        host.entries[5] = name;
        host.entries[9] = country;
        host.entries[23] = exsiccataId;
    }
    std::string path() const { return dest.file("Images.csv"); }
    using Rows = std::vector<std::vector<std::string>>;
    using Prompts = std::vector<std::pair<std::string, bool>>;  // each change prompt and its answer
    // Writes one specimen (its boxes' texts by field) into a file as another program left it, the
    // change prompts answered as given; checks the bytes, Python's rows and our reads.
    // The same specimen written once more asks nothing and leaves the file as it is: what the
    // first write made of another program's records holds on the next read.
    void expectWrite(const std::string& before, const std::vector<std::pair<int, std::string>>& boxes,
                     const Prompts& prompts, const std::string& after, const std::string& encoding,
                     const Rows& rows, const Rows& reads) {
        WriteFileBytes(path(), before);
        host.entries.assign(Field::Count, "");
        for (const auto& [field, text] : boxes) host.entries[field] = text;
        for (const auto& [prompt, yes] : prompts) ui.expectYesNo(prompt, yes);
        const std::size_t boxesBefore = ui.shown.size();
        WriteCsvRecord(host);
        EXPECT_TRUE(ui.allExpectedShown());
        EXPECT_EQ(ui.shown.size() - boxesBefore, prompts.size());
        EXPECT_EQ(ReadFileBytes(path()), after);
        const PythonCsv csv = ReadWithPython(path(), encoding);
        ASSERT_TRUE(csv.ok);
        EXPECT_EQ(csv.rows, rows);
        for (const std::vector<std::string>& read : reads) EXPECT_EQ(ReadCsvRecord(host, read[0]), read);
        WriteCsvRecord(host);
        EXPECT_EQ(ui.shown.size() - boxesBefore, prompts.size());
        EXPECT_EQ(ReadFileBytes(path()), after);
    }
    // The same with at most one change prompt.
    void expectWrite(const std::string& before, const std::vector<std::pair<int, std::string>>& boxes,
                     const std::string& prompt, const std::string& after, const std::string& encoding,
                     const Rows& rows, const Rows& reads, bool yes = true) {
        expectWrite(before, boxes, prompt.empty() ? Prompts{} : Prompts{{prompt, yes}}, after, encoding, rows, reads);
    }

    TempProgramFolder program;
    TempDir dest;
    HookedUi ui;
    FakeOutputHost host;
};

const std::string Header = "CatalogNumber,Collector,ScientificName,Country,ExsiccataeID";

}  // namespace

TEST(CsvPath, NameGetsCsvOnlyWhenItHoldsNeitherSpelling) {
    FakeOutputHost host;
    host.destination = "/data/dest";
    const std::pair<const char*, const char*> cases[] = {
        {"Images", "/data/dest/Images.csv"},         {"REPORT.CSV", "/data/dest/REPORT.CSV"},
        {"old.csv.bak", "/data/dest/old.csv.bak"},   {"Images.Csv", "/data/dest/Images.Csv.csv"},
        {"a\\b", "/data/dest/a\\b.csv"},
    };
    for (const auto& [name, expected] : cases) {
        host.csvName = name;
        EXPECT_EQ(CsvFilePath(host), expected);
    }
}

TEST_F(CsvFile, RowsAreReadableByPythonOneRowPerCatalogNumber) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    host.sciname = true;
    specimen("QZX0000001", "Smith, J. & \"Bob\"", "Usnea florida var. rubra (L.)", "C\xC3\xB4te d'Ivoire");
    WriteCsvRecord(host);
    specimen("QZX0000002", "  Lee  ", "", "Peru", "X7");
    WriteCsvRecord(host);
    specimen("QZX0000001", "Smith, J. & \"Bob\"", "Usnea florida var. rubra (L.)", "C\xC3\xB4te d'Ivoire");
    WriteCsvRecord(host);  // unchanged: no prompt, the row moves to the end

    const PythonCsv csv = ReadWithPython(path());
    ASSERT_TRUE(csv.ok);
    EXPECT_FALSE(csv.bom);
    EXPECT_TRUE(csv.crlf);
    const std::vector<std::vector<std::string>> expected = {
        {"CatalogNumber", "Collector", "ScientificName", "Country", "ExsiccataeID", "Sciname"},
        {"QZX0000002", "  Lee  ", "", "Peru", "X7", ""},
        {"QZX0000001", "Smith, J. & ''Bob''", "Usnea florida var. rubra (L.)", "C\xC3\xB4te d'Ivoire", "",
         "Usnea florida var. rubra"},
    };
    EXPECT_EQ(csv.rows, expected);
    EXPECT_TRUE(ui.shown.empty());

    // The reader gives back the same columns; blanks go at a value's ends except in the last one.
    EXPECT_EQ(ReadCsvRecord(host, "CatalogNumber"), expected[0]);
    EXPECT_EQ(ReadCsvRecord(host, "QZX0000001"), expected[2]);
    EXPECT_EQ(ReadCsvRecord(host, "QZX0000002"), (std::vector<std::string>{"QZX0000002", "Lee", "", "Peru", "X7", ""}));
}

TEST_F(CsvFile, ReaderFindsWholeKeysOnly) {
    WriteFileBytes(path(), Header + "\r\n\"QZX1\",\"has QZX2 inside\",\"\",\"\",\"\"\r\n"
                                    "\"QZX2\",\"upper\",\"\",\"\",\"\"\r\n\"QZX2\",\"lower\",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(ReadCsvRecord(host, "QZX2")[1], "upper");
    EXPECT_TRUE(ReadCsvRecord(host, "QZX").empty());
    EXPECT_TRUE(ReadCsvRecord(host, "").empty());
    host.csvName = "missing.csv";
    EXPECT_TRUE(ReadCsvRecord(host, "CatalogNumber").empty());  // no message either
}

TEST_F(CsvFile, ChangedValuesAreAskedAboutAndNoRestoresTheEntryBox) {
    specimen("QZX0000001", "Old Name", "", "Peru", "X1");
    WriteCsvRecord(host);
    const std::string prompt = "Change in CSV File -- Collector:\r\n Change \"Old Name\" to \"New Name\"?";
    struct Case {
        bool yes;
        std::string collector;
    };
    for (const Case& c : {Case{false, "Old Name"}, Case{true, "New Name"}}) {
        // A changed collector and country are asked about; a changed exsiccata identifier is not.
        WriteFileBytes(path(), Header + "\r\n\"QZX0000001\",\"Old Name\",\"\",\"Peru\",\"X1\"\r\n");
        specimen("QZX0000001", "New Name", "", "", "X2");
        host.setCalls.clear();
        ui.expectYesNo(prompt, c.yes);
        ui.expectYesNo("Change in CSV File -- Country:\r\n Change \"Peru\" to \"(Blank)\"?", true);
        WriteCsvRecord(host);
        EXPECT_EQ(ReadCsvRecord(host, "QZX0000001"),
                  (std::vector<std::string>{"QZX0000001", c.collector, "", "", "X2"}));
        for (const RecordingUi::Box& box : ui.shown) EXPECT_EQ(box.caption, "Replace?");
        ui.shown.clear();
        if (!c.yes) {
            EXPECT_EQ(host.setCalls, (std::vector<std::pair<int, std::string>>{{2, "Old Name"}}));
            EXPECT_EQ(host.entries[2], "Old Name");
        } else {
            EXPECT_TRUE(host.setCalls.empty());
        }
    }
}

TEST_F(CsvFile, LongRowsSurviveAndShortRowsAskNothingForMissingColumns) {
    const std::string longValue(1500, 'x');
    WriteFileBytes(path(), Header + "\r\n\"QZX9\",\"" + longValue + "\",\"\",\"\",\"tail\"\r\n\"QZX1\",\"Old\"\r\n");
    EXPECT_EQ(ReadCsvRecord(host, "QZX9"), (std::vector<std::string>{"QZX9", longValue, "", "", "tail"}));
    specimen("QZX1", "Old", "Name", "Peru");
    WriteCsvRecord(host);  // the old row lacks three columns: nothing to ask
    const std::string expected =
        Header + "\r\n\"QZX9\",\"" + longValue + "\",\"\",\"\",\"tail\"\r\n\"QZX1\",\"Old\",\"Name\",\"Peru\",\"\"\r\n";
    EXPECT_EQ(ReadFileBytes(path()), expected);
    specimen("QZX9", longValue, "", "", "tail");
    WriteCsvRecord(host);  // the whole long value compares equal: no prompt
    EXPECT_EQ(ReadCsvRecord(host, "QZX9")[1], longValue);
}

TEST_F(CsvFile, RefusedFilesKeepTheirBytes) {
    struct Case {
        const char* name;
        std::string content;
        std::string message;
    };
    const Case cases[] = {
        {"other header", "CatalogNumber,Collector\r\n\"QZX5\",\"A\"\r\n",
         "The current .CSV file does not contain the same field names\r\nas currently configured. .CSV Data will "
         "not be written.\r\nBut image has been renamed and moved to the destination folder."},
        // The specimen's own row, changed, under another header: the refusal comes without a question.
        {"other header over the specimen's changed row", "CatalogNumber,Collector\r\n\"QZX0000001\",\"Old\"\r\n",
         "The current .CSV file does not contain the same field names\r\nas currently configured. .CSV Data will "
         "not be written.\r\nBut image has been renamed and moved to the destination folder."},
        // Quoted names are read as cells; other names or another order are still not ours.
        {"quoted header with the names in another order",
         "\"CatalogNumber\",\"ScientificName\",\"Collector\",\"Country\",\"ExsiccataeID\"\r\n"
         "\"QZX0000001\",\"\",\"Old\",\"\",\"\"\r\n",
         "The current .CSV file does not contain the same field names\r\nas currently configured. .CSV Data will "
         "not be written.\r\nBut image has been renamed and moved to the destination folder."},
        {"quoted header with a name fewer",
         "\"CatalogNumber\",\"Collector\",\"ScientificName\",\"Country\"\r\n\"QZX0000001\",\"Old\",\"\",\"\"\r\n",
         "The current .CSV file does not contain the same field names\r\nas currently configured. .CSV Data will "
         "not be written.\r\nBut image has been renamed and moved to the destination folder."},
        {"lines that end in CR alone",
         Header + "\r\"QZX0000001\",\"Old\",\"\",\"\",\"\"\r\"QZX7\",\"B\",\"\",\"\",\"\"\r",
         "The .CSV file " + path() + " has lines that end in CR alone (old Mac line ends).\r\nSave it with CR LF "
         "line ends.  .CSV Data will not be written.\r\nBut image has been renamed and moved to the destination "
         "folder."},
        {"empty file", "", "Error reading " + path()},
        // Read up to the zero byte and written back, the rows after it would be lost.
        {"zero byte inside a row",
         Header + "\r\n\"QZX5\",\"A" + std::string(1, '\0') + "B\",\"\",\"\",\"\"\r\n\"QZX6\",\"C\",\"\",\"\",\"\"\r\n",
         "Error reading " + path()},
    };
    for (const Case& c : cases) {
        WriteFileBytes(path(), c.content);
        const std::string before = Sha256(ReadFileBytes(path()));
        specimen("QZX0000001", "A");
        ui.expectMessage(c.message);
        WriteCsvRecord(host);
        EXPECT_TRUE(ui.allExpectedShown()) << c.name;
        EXPECT_EQ(Sha256(ReadFileBytes(path())), before) << c.name;
    }
}

TEST_F(CsvFile, AFileChangedDuringThePromptIsReadAgain) {
    WriteFileBytes(path(), Header + "\r\n\"QZX1\",\"Old\",\"\",\"\",\"\"\r\n\"QZX2\",\"B\",\"\",\"\",\"\"\r\n");
    specimen("QZX1", "New");
    int asked = 0;
    ui.whileAsking = [&] {
        if (asked++ == 0) WriteFileBytes(path(), ReadFileBytes(path()) + "\"QZX3\",\"C\",\"\",\"\",\"\"\r\n");
    };
    ui.expectYesNo("Change in CSV File -- Collector:\r\n Change \"Old\" to \"New\"?", true);
    WriteCsvRecord(host);  // the same question on the re-read takes the answer already given
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadFileBytes(path()), Header + "\r\n\"QZX2\",\"B\",\"\",\"\",\"\"\r\n\"QZX3\",\"C\",\"\",\"\",\"\"\r\n"
                                              "\"QZX1\",\"New\",\"\",\"\",\"\"\r\n");
}

// Two old rows answered No: the file read again replays both answers from the window's values, so
// nothing new is asked and the lower row's value is written.
TEST_F(CsvFile, AFileChangedDuringThePromptsOfTwoRowsAsksNothingNew) {
    WriteFileBytes(path(), Header + "\r\n\"QZX1\",\"Old\",\"\",\"\",\"\"\r\n\"QZX2\",\"B\",\"\",\"\",\"\"\r\n"
                                    "\"QZX1\",\"Older\",\"\",\"\",\"\"\r\n");
    specimen("QZX1", "New");
    int asked = 0;
    ui.whileAsking = [&] {
        if (asked++ == 0) WriteFileBytes(path(), ReadFileBytes(path()) + "\"QZX3\",\"C\",\"\",\"\",\"\"\r\n");
    };
    ui.expectYesNo("Change in CSV File -- Collector:\r\n Change \"Old\" to \"New\"?", false);
    ui.expectYesNo("Change in CSV File -- Collector:\r\n Change \"Older\" to \"Old\"?", false);
    WriteCsvRecord(host);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadFileBytes(path()), Header + "\r\n\"QZX2\",\"B\",\"\",\"\",\"\"\r\n\"QZX3\",\"C\",\"\",\"\",\"\"\r\n"
                                              "\"QZX1\",\"Older\",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(host.entries[2], "Older");
}

TEST_F(CsvFile, AFileThatKeepsChangingIsLeftToTheOtherProgram) {
    // Another program appends a row each time our row is built, so every read is stale.
    struct MeddlingHost : FakeOutputHost {
        std::function<void()> whileBuildingRow;
        std::string extractSciName(const std::string& text) const override {
            whileBuildingRow();
            return FakeOutputHost::extractSciName(text);
        }
    } meddling;
    meddling.destination = dest.path();
    meddling.sciname = true;
    meddling.entries = {Field::Count, ""};
    meddling.entries[0] = "QZX1";
    int rows = 0;
    meddling.whileBuildingRow = [&] {
        WriteFileBytes(path(), ReadFileBytes(path()) + "\"QZX" + std::to_string(100 + ++rows) + "\",\"\",\"\",\"\",\"\",\"\"\r\n");
    };
    WriteFileBytes(path(), Header + ",Sciname\r\n\"QZX2\",\"B\",\"\",\"\",\"\",\"\"\r\n");
    ui.expectMessage("The .CSV file " + path() + " keeps changing.  .CSV Data will not be written.");

    WriteCsvRecord(meddling);

    EXPECT_EQ(rows, 2);  // read once more, then given up
    EXPECT_EQ(ReadFileBytes(path()), Header + ",Sciname\r\n\"QZX2\",\"B\",\"\",\"\",\"\",\"\"\r\n"
                                              "\"QZX101\",\"\",\"\",\"\",\"\",\"\"\r\n\"QZX102\",\"\",\"\",\"\",\"\",\"\"\r\n");
}

TEST_F(CsvFile, OtherRowsComeThroughByteForByte) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    for (FieldRecord& r : FieldTable) r.Selected = false;
    FieldTable[0].Selected = FieldTable[2].Selected = true;
    const std::string header = "CatalogNumber,Collector\r\n";
    struct Case {
        const char* name;
        std::string before;
        std::string catalog, collector;
        std::string prompt;  // the one change prompt answered Yes, or none
        std::string after;
        std::string encoding;
        Rows rows;
        Rows reads;  // what the reader gives for each row's key
    };
    const Case cases[] = {
        {"mixed line ends: a lone LF ends a line wherever it stands",
         header + "\"M001\",\"A\"\r\n\"M002\",\"B\"\r\n\"M003\",\"C\"\n\"M004\",\"D\"\r\n", "M002", "B2",
         "Change in CSV File -- Collector:\r\n Change \"B\" to \"B2\"?",
         header + "\"M001\",\"A\"\r\n\"M003\",\"C\"\n\"M004\",\"D\"\r\n\"M002\",\"B2\"\r\n", "utf-8",
         {{"CatalogNumber", "Collector"}, {"M001", "A"}, {"M003", "C"}, {"M004", "D"}, {"M002", "B2"}},
         {{"M003", "C"}, {"M004", "D"}, {"M002", "B2"}}},
        {"the replaced row ends in a lone LF",
         header + "\"M001\",\"A\"\n\"M002\",\"B\"\n\"M003\",\"C\"\n", "M002", "B", "",
         header + "\"M001\",\"A\"\n\"M003\",\"C\"\n\"M002\",\"B\"\r\n", "utf-8",
         {{"CatalogNumber", "Collector"}, {"M001", "A"}, {"M003", "C"}, {"M002", "B"}},
         {{"M001", "A"}, {"M003", "C"}}},
        {"Latin-1 bytes and blanks at a row's end from an older tool",
         header + "\"M001\",\"M\xFCller\"  \r\n\"M002\",\"B\"\r\n\"M003\",\"Caf\xE9\"\n", "M002", "B", "",
         header + "\"M001\",\"M\xFCller\"  \r\n\"M003\",\"Caf\xE9\"\n\"M002\",\"B\"\r\n", "latin-1",
         {{"CatalogNumber", "Collector"}, {"M001", "M\xC3\xBCller  "}, {"M003", "Caf\xC3\xA9"}, {"M002", "B"}},
         // Other programs' bytes come back to the entry boxes as text.
         {{"M001", "M\xEF\xBF\xBDller"}, {"M003", "Caf\xEF\xBF\xBD"}}},
        {"a short last line without its line end is kept and ended",
         header + "\"M1\",\"A\"\r\n\"M2\"", "M3", "C", "",
         header + "\"M1\",\"A\"\r\n\"M2\"\r\n\"M3\",\"C\"\r\n", "utf-8",
         {{"CatalogNumber", "Collector"}, {"M1", "A"}, {"M2"}, {"M3", "C"}},
         {{"M2"}, {"M3", "C"}}},
        {"only a blank rest after the last line end goes",
         header + "\"M1\",\"A\"\r\n \t\x1a", "M3", "C", "",
         header + "\"M1\",\"A\"\r\n\"M3\",\"C\"\r\n", "utf-8",
         {{"CatalogNumber", "Collector"}, {"M1", "A"}, {"M3", "C"}},
         {{"M3", "C"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectWrite(c.before, {{0, c.catalog}, {2, c.collector}}, c.prompt, c.after, c.encoding, c.rows, c.reads);
    }
}

TEST_F(CsvFile, LineBreaksInAValueKeepItsRowOneLine) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // A multi-line locality read from another program's XMP stays in its entry box as it was.
    const std::string multiLine = "first line\r\nsecond\nthird\rfourth";
    const std::string inRow = "first line second third fourth";
    specimen("QZX1", multiLine, "", "Peru");
    WriteCsvRecord(host);
    specimen("QZX2", "B");
    WriteCsvRecord(host);
    specimen("QZX1", multiLine, "", "Peru");
    WriteCsvRecord(host);  // read back the same way it was written: nothing to ask
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(ReadFileBytes(path()), Header + "\r\n\"QZX2\",\"B\",\"\",\"\",\"\"\r\n\"QZX1\",\"" + inRow +
                                         "\",\"\",\"Peru\",\"\"\r\n");
    const PythonCsv csv = ReadWithPython(path());
    ASSERT_TRUE(csv.ok);
    EXPECT_EQ(csv.rows, (std::vector<std::vector<std::string>>{
                            {"CatalogNumber", "Collector", "ScientificName", "Country", "ExsiccataeID"},
                            {"QZX2", "B", "", "", ""},
                            {"QZX1", inRow, "", "Peru", ""}}));
    EXPECT_EQ(ReadCsvRecord(host, "QZX1")[1], inRow);

    // A changed multi-line value is asked about in the form the row will hold.
    specimen("QZX1", "new\nlines", "", "Peru");
    ui.expectYesNo("Change in CSV File -- Collector:\r\n Change \"" + inRow + "\" to \"new lines\"?", true);
    WriteCsvRecord(host);
    EXPECT_EQ(ReadCsvRecord(host, "QZX1")[1], "new lines");
}

// Files as spreadsheets and other programs leave them. A row is read as its CSV cells however it
// is quoted, and ours is written back in our quoted form. A quoted cell goes on across line ends.
// A damaged record - a quote that crossed line ends and closes with text after it, or never
// closes - keeps the lines its quote carried, so none of them is ever taken for our row: it runs
// to the end of the file, or ends before a line that begins with a quote, or with the line its
// quote closes in; a quote it leaves open is closed when the file is written, so no reader takes
// the rows after it into one cell. Every byte that is not our row's record stays, in order.
TEST_F(CsvFile, OurRowIsFoundHoweverQuotedAndOtherRecordsStayWhole) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    for (FieldRecord& r : FieldTable) r.Selected = false;
    for (int f : {0, 2, 12}) FieldTable[f].Selected = true;
    const std::string header = "CatalogNumber,Collector,Locality\r\n";
    const std::string names = "CatalogNumber,Collector,Locality";
    const std::string mark = "\xEF\xBB\xBF";
    const std::string quotedNames = "\"CatalogNumber\",\"Collector\",\"Locality\"\r\n";
    struct Case {
        const char* name;
        std::string before;
        std::string catalog, collector, locality;
        std::string prompt;  // the one change prompt, or none
        bool yes;            // its answer
        std::string after;
        std::string encoding;
        Rows rows;
        Rows reads;  // what the reader gives for each row's key
    };
    const std::string bridgeCrLf = "\"L1\",\"Other\",\"near bridge\r\nM002, gravel road\"\r\n";
    const std::string bridgeLf = "\"L1\",\"Other\",\"near bridge\nM002, gravel road\"\r\n";
    const std::string m002 = "\"M002\",\"B\",\"y\"\r\n";
    const std::string m002b2 = "\"M002\",\"B2\",\"y\"\r\n";
    const std::string m005 = "\"M005\",\"E\",\"w\"\r\n";
    const std::string changeB = "Change in CSV File -- Collector:\r\n Change \"B\" to \"B2\"?";
    const std::vector<std::string> head = {"CatalogNumber", "Collector", "Locality"};
    const Case cases[] = {
        {"another program's cell with CR LF inside, its second line like one of our rows",
         header + m002 + bridgeCrLf + m005, "M002", "B2", "y", changeB, true,
         header + bridgeCrLf + m005 + m002b2, "utf-8",
         {head, {"L1", "Other", "near bridge\r\nM002, gravel road"}, {"M005", "E", "w"}, {"M002", "B2", "y"}},
         {{"L1", "Other", "near bridge M002, gravel road"}, {"M005", "E", "w"}, {"M002", "B2", "y"}}},
        {"the same cell with a lone LF inside",
         header + m002 + bridgeLf + m005, "M002", "B2", "y", changeB, true,
         header + bridgeLf + m005 + m002b2, "utf-8",
         {head, {"L1", "Other", "near bridge\nM002, gravel road"}, {"M005", "E", "w"}, {"M002", "B2", "y"}},
         {{"L1", "Other", "near bridge M002, gravel road"}, {"M002", "B2", "y"}}},
        {"our own row whose cell was split across lines: the row goes whole and comes back on one line",
         header + "\"F002\",\"first line\r\nsecond line\",\"z\"\r\n" + m005, "F002", "first line second line", "z",
         "", true, header + m005 + "\"F002\",\"first line second line\",\"z\"\r\n", "utf-8",
         {head, {"M005", "E", "w"}, {"F002", "first line second line", "z"}},
         {{"F002", "first line second line", "z"}}},
        {"a stray quote closed by the next row's first quote takes nothing of that row",
         header + "\"M003\",\"C\",\"open\r\n\"M004\",\"D\",\"x\"\r\n" + m005, "M004", "D", "x", "", true,
         header + "\"M003\",\"C\",\"open\"\r\n" + m005 + "\"M004\",\"D\",\"x\"\r\n", "utf-8",
         {head, {"M003", "C", "open"}, {"M005", "E", "w"}, {"M004", "D", "x"}},
         {{"M003", "C", "open"}, {"M004", "D", "x"}}},
        {"a quote that never closes up to the file's last line end keeps the lines after it",
         header + "\"M003\",\"C\",\"open\r\nM004 note, no quotes\r\n", "M005", "E", "w", "", true,
         header + "\"M003\",\"C\",\"open\r\nM004 note, no quotes\"\r\n" + m005, "utf-8",
         {head, {"M003", "C", "open\r\nM004 note, no quotes"}, {"M005", "E", "w"}},
         {{"M003", "C", "open M004 note, no quotes"}, {"M005", "E", "w"}}},
        {"a spreadsheet saved our rows without quotes: the row is its cells, written back in our form",
         header + "M001,A,x\r\nM002,B,y\r\nM005,E,w\r\n", "M002", "B2", "y", changeB, true,
         header + "M001,A,x\r\nM005,E,w\r\n" + m002b2, "utf-8",
         {head, {"M001", "A", "x"}, {"M005", "E", "w"}, {"M002", "B2", "y"}},
         {{"M001", "A", "x"}, {"M005", "E", "w"}, {"M002", "B2", "y"}}},
        {"the same change answered No keeps the old collector, and the catalog cell is the number",
         header + "M001,A,x\r\nM002,B,y\r\nM005,E,w\r\n", "M002", "B2", "y", changeB, false,
         header + "M001,A,x\r\nM005,E,w\r\n" + m002, "utf-8",
         {head, {"M001", "A", "x"}, {"M005", "E", "w"}, {"M002", "B", "y"}},
         {{"M002", "B", "y"}}},
        {"LF line ends, quotes only where a cell needs them, a doubled quote read as two apostrophes",
         names + "\nM001,\"Smith, J. \"\"Bob\"\"\",x\nM002,B,\"near bridge, 3 km\"\n", "M001", "Smith, J. \"Bob\"", "x",
         "", true, names + "\nM002,B,\"near bridge, 3 km\"\n\"M001\",\"Smith, J. ''Bob''\",\"x\"\r\n", "utf-8",
         {head, {"M002", "B", "near bridge, 3 km"}, {"M001", "Smith, J. ''Bob''", "x"}},
         {{"M002", "B", "near bridge, 3 km"}, {"M001", "Smith, J. ''Bob''", "x"}}},
        {"a spreadsheet quoted every text cell, the header too: the names are ours and keep their quotes",
         quotedNames + "\"M001\",\"A\",\"x\"\r\n" + m002 + m005, "M002", "B2", "y", changeB, true,
         quotedNames + "\"M001\",\"A\",\"x\"\r\n" + m005 + m002b2, "utf-8",
         {head, {"M001", "A", "x"}, {"M005", "E", "w"}, {"M002", "B2", "y"}},
         {head, {"M001", "A", "x"}, {"M002", "B2", "y"}}},
        {"a byte-order mark before the header stays at the start and is no part of the names",
         mark + header + "M001,A,x\r\nM002,B,y\r\n", "M002", "B", "y", "", true,
         mark + header + "M001,A,x\r\n" + m002, "utf-8-sig",
         {head, {"M001", "A", "x"}, {"M002", "B", "y"}},
         {head, {"M001", "A", "x"}, {"M002", "B", "y"}}},
        {"damaged: the last record's quote never closes and the file has no last line end",
         header + m002 + "\"L9\",\"Other\",\"line1\r\nM002, more\r\nlast", "M002", "B2", "y", changeB, true,
         header + "\"L9\",\"Other\",\"line1\r\nM002, more\r\nlast\"\r\n" + m002b2, "utf-8",
         {head, {"L9", "Other", "line1\r\nM002, more\r\nlast"}, {"M002", "B2", "y"}},
         {{"L9", "Other", "line1 M002, more last"}, {"M002", "B2", "y"}}},
        {"damaged: text after the quote that closes a cell across lines",
         header + m002 + "\"L1\",\"Other\",\"near\nM002, road\" x\r\n" + m005, "M002", "B2", "y", changeB, true,
         header + "\"L1\",\"Other\",\"near\nM002, road\" x\r\n" + m005 + m002b2, "utf-8",
         {head, {"L1", "Other", "near\nM002, road x"}, {"M005", "E", "w"}, {"M002", "B2", "y"}},
         {{"L1", "Other", "near M002, road x"}, {"M005", "E", "w"}, {"M002", "B2", "y"}}},
        {"damaged: a stray quote in one cell, a quote opened in a later one, on two lines before our row",
         header + "L1,5\" high,\"3 km N\r\nL2,7\" wide,\"4 km S\r\n" + m002, "M002", "B2", "y", changeB, true,
         header + "L1,5\" high,\"3 km N\r\nL2,7\" wide,\"4 km S\"\r\n" + m002b2, "utf-8",
         {{"CatalogNumber", "Collector", "Locality"}, {"L1", "5\" high", "3 km N\r\nL2,7 wide", "4 km S"},
          {"M002", "B2", "y"}},
         {{"L1", "5'' high", "3 km N L2,7 wide", "4 km S"}, {"M002", "B2", "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectWrite(c.before, {{0, c.catalog}, {2, c.collector}, {12, c.locality}}, c.prompt, c.after, c.encoding,
                    c.rows, c.reads, c.yes);
    }
}

// Every old row of the number goes, so each is asked about in file order, against the values as
// the answers about the rows above it left them; one row is written and the others stay byte for byte.
TEST_F(CsvFile, EveryOldRowOfTheNumberIsAskedAbout) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    for (FieldRecord& r : FieldTable) r.Selected = false;
    for (int f : {0, 2, 12}) FieldTable[f].Selected = true;
    const std::string header = "CatalogNumber,Collector,Locality\r\n";
    const std::vector<std::string> head = {"CatalogNumber", "Collector", "Locality"};
    const std::string twoRows = header + "M002,B,y\r\nM001,A,x\r\nM002,C,z\r\n";
    const auto collector = [](const std::string& from, const std::string& to) {
        return "Change in CSV File -- Collector:\r\n Change \"" + from + "\" to \"" + to + "\"?";
    };
    const auto locality = [](const std::string& from, const std::string& to) {
        return "Change in CSV File -- Locality:\r\n Change \"" + from + "\" to \"" + to + "\"?";
    };
    const std::string shown = "M\xEF\xBF\xBDller";  // another tool's Latin-1 as the entry box shows it
    struct Case {
        const char* name;
        std::string before;
        std::string collector, locality;  // the entry boxes
        Prompts prompts;
        std::string after;
        std::string encoding;
        Rows rows;
        Rows reads;
        std::string collectorBox, localityBox;  // the entry boxes afterwards
    };
    const Case cases[] = {
        {"all Yes: the new values", twoRows, "B2", "y",
         {{collector("B", "B2"), true}, {collector("C", "B2"), true}, {locality("z", "y"), true}},
         header + "M001,A,x\r\n\"M002\",\"B2\",\"y\"\r\n", "utf-8",
         {head, {"M001", "A", "x"}, {"M002", "B2", "y"}}, {{"M001", "A", "x"}, {"M002", "B2", "y"}}, "B2", "y"},
        {"all No: the lower row is asked about against the upper row's kept value", twoRows, "B2", "y",
         {{collector("B", "B2"), false}, {collector("C", "B"), false}, {locality("z", "y"), false}},
         header + "M001,A,x\r\n\"M002\",\"C\",\"z\"\r\n", "utf-8",
         {head, {"M001", "A", "x"}, {"M002", "C", "z"}}, {{"M002", "C", "z"}}, "C", "z"},
        {"the first row's own values: only the lower row's differences are asked about", twoRows, "B", "y",
         {{collector("C", "B"), false}, {locality("z", "y"), true}},
         header + "M001,A,x\r\n\"M002\",\"C\",\"y\"\r\n", "utf-8",
         {head, {"M001", "A", "x"}, {"M002", "C", "y"}}, {{"M002", "C", "y"}}, "C", "y"},
        {"an upper row's Latin-1 value left as shown is asked about as shown, and kept with its bytes",
         header + "M002,M\xFCller,y\r\nM001,A,x\r\nM002,Lee,y\r\n", shown, "y", {{collector("Lee", shown), true}},
         header + "M001,A,x\r\n\"M002\",\"M\xFCller\",\"y\"\r\n", "latin-1",
         {head, {"M001", "A", "x"}, {"M002", "M\xC3\xBCller", "y"}}, {{"M002", shown, "y"}}, shown, "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectWrite(c.before, {{0, "M002"}, {2, c.collector}, {12, c.locality}}, c.prompts, c.after, c.encoding,
                    c.rows, c.reads);
        EXPECT_EQ(host.entries[2], c.collectorBox);
        EXPECT_EQ(host.entries[12], c.localityBox);
    }
}

// Our own rows read as the split at "," and "\",\"" always read them: blanks go at the ends of
// every value but the last, the key is the text between the first two quotes.
TEST_F(CsvFile, OurRowsReadAsTheyAlwaysHave) {
    for (FieldRecord& r : FieldTable) r.Selected = false;
    for (int f : {0, 2, 12}) FieldTable[f].Selected = true;
    const auto split = [](std::string_view line) {
        std::vector<std::string> values;
        std::string_view text = TrimBlanks(line);
        text.remove_prefix(1);
        while (!text.empty()) {
            const std::size_t at = text.find("\",\"");
            std::string_view piece = text;
            if (at == std::string_view::npos) {
                text = {};
            } else {
                piece = TrimBlanks(text.substr(0, at));
                text.remove_prefix(at + 3);
            }
            std::string value = CsvValue(piece);
            std::erase(value, '"');
            values.push_back(std::move(value));
        }
        return values;
    };
    const std::string values[] = {"", "a", "  padded  ", "Smith, J.", "O\"Brien", "tab\there", "\x1a ctrl \x1a",
                                  "line\r\nbreak", "Caf\xE9", ",", " , ", "a,b,c"};
    for (const std::string& first : values)
        for (const std::string& middle : values)
            for (const std::string& last : values) {
                host.entries.assign(Field::Count, "");
                host.entries[0] = first;
                host.entries[2] = middle;
                host.entries[12] = last;
                host.collectFieldsFromPhotoForm();
                const std::string row = BuildCsvRow(host);
                SCOPED_TRACE(row);
                EXPECT_EQ(CsvRecordValues(row), split(row));
                const std::size_t close = row.find('"', 1);
                EXPECT_EQ(CsvRecordKey(TrimBlanks(row)), row.substr(1, close - 1));
            }
}

// Another tool's Latin-1 value that the operator keeps, by answering No or by leaving it as the
// entry box shows it, is written back with its own bytes.
TEST_F(CsvFile, AKeptValueKeepsItsBytes) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    for (FieldRecord& r : FieldTable) r.Selected = false;
    for (int f : {0, 9}) FieldTable[f].Selected = true;
    const std::string before = "CatalogNumber,Country\r\n\"B001\",\"C\xF4te\"\r\n";
    const std::string shown = "C\xEF\xBF\xBDte";  // what the entry box got from the file
    struct Case {
        const char* name;
        std::string country;
        bool askedAndKept;
    };
    for (const Case& c : {Case{"No to a change", "Peru", true}, Case{"left as shown", shown, false}}) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path(), before);
        host.entries.assign(Field::Count, "");
        host.entries[0] = "B001";
        host.entries[9] = c.country;
        host.setCalls.clear();
        if (c.askedAndKept) ui.expectYesNo("Change in CSV File -- Country:\r\n Change \"" + shown + "\" to \"Peru\"?", false);
        WriteCsvRecord(host);
        EXPECT_EQ(ReadFileBytes(path()), before);
        EXPECT_EQ(host.entries[9], shown);
        if (c.askedAndKept) {
            EXPECT_EQ(host.setCalls, (std::vector<std::pair<int, std::string>>{{9, shown}}));
        }
        const PythonCsv csv = ReadWithPython(path(), "latin-1");
        ASSERT_TRUE(csv.ok);
        EXPECT_EQ(csv.rows, (std::vector<std::vector<std::string>>{{"CatalogNumber", "Country"}, {"B001", "C\xC3\xB4te"}}));
    }
}
