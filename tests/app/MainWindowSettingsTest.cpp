/*
 * Drives the real main window against a temporary program folder to check its settings: the design
 * values saved against a golden file, a round trip of every key through Config.txt, how start-up
 * reads, reports and clamps stored values, that a failed save keeps the old file, the Help, About
 * and log windows, and the suffix start as the arrow buttons and the suffix format change it. A
 * recording Ui stands in for message boxes, so each expected message is queued before the action
 * that shows it. Start resets the globals the window reads and builds a new window over the same
 * folder, so a second Start reads what the first saved.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include "About.h"
#include "EmptyDatabase.h"
#include "Help.h"
#include "LogViewer.h"
#include "Misc.h"
#include "TestHttpServer.h"
#include "WebBrowser.h"
#include "FieldTable.h"
#include "FolderList.h"
#include "Globals.h"
#include "RadioGroup.h"
#include "RecordingUi.h"
#include "Renamer.h"
#include "SettingsFile.h"
#include "SuffixNumbering.h"
#include "TempDir.h"
#include "UpDown.h"

namespace {

// Start-up shows this when the settings choose no barcode code, so every start without a Code key
// queues it.
constexpr const char* NoCodeMessage = "Select either Code 39 or Code 128";

// A program folder with an empty database and an empty log; the process starts in a folder
// of its own, so the destination list's first folder is known.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_EQ(CreateEmptyDatabase(folder.file("Quenwick.db"), error), EmptyDatabaseResult::Created) << error;
        WriteFileBytes(folder.file("Quenwick.log"), "");
        startFolder = folder.file("started here");
        std::filesystem::create_directory(startFolder);
        ASSERT_EQ(::chdir(startFolder.c_str()), 0);
    }

    // Starts the main window as the program does; each start builds the field table anew.
    std::unique_ptr<TForm1> Start()
    {
        // FieldTable and LastYWindow are globals that outlive a window; without this reset a start
        // would see the fields and window position left by the previous window instead of what
        // Config.txt holds.
        FieldTable.clear();
        LastYWindow = 100;
        EXPECT_EQ(::chdir(startFolder.c_str()), 0);
        return std::make_unique<TForm1>(folder.path());
    }

    std::string Config() { return ReadFileBytes(folder.file("Config.txt")); }
    void Save(TForm1& w)
    {
        // Queued before the trigger because the save shows it while the trigger runs.
        ui->expectMessage("Settings saved");
        w.SaveSettings1->trigger();
    }

    ScopedRecordingUi ui;
    TempProgramFolder folder;
    std::string startFolder;
};

std::string Golden(const std::string& source, const std::string& dest)
{
    std::string text = ReadFileBytes(std::string(QUENWICK_APP_TEST_DATA) + "/DesignSettings.txt");
    // 8 and 6 are the lengths of the @SOURCE@ and @DEST@ markers; each is replaced at its first
    // occurrence only.
    text.replace(text.find("@SOURCE@"), 8, source);
    text.replace(text.find("@DEST@"), 6, dest);
    return text;
}

TEST_F(MainWindowTest, DesignValuesSaveAsTheGoldenFileAndTwiceGivesTheSameBytes)
{
    ui->expectMessage(NoCodeMessage);
    auto w = Start();
    Save(*w);
    const std::string first = Config();
    // With nothing saved, the watched folder is the program folder and the destination the folder
    // the process started in.
    EXPECT_EQ(first, Golden(folder.path(), startFolder));
    Save(*w);
    // A second save with nothing changed must give the same bytes.
    EXPECT_EQ(Config(), first);
}

TEST_F(MainWindowTest, EveryKeyChangedSurvivesASaveAndAStart)
{
    // Folder and file names with non-ASCII letters check that the text conversions survive a save
    // and a start.
    const std::string source = folder.file("Fotos Kärnten");
    const std::string dest = folder.file("Belege Ödland");
    std::filesystem::create_directory(source);
    std::filesystem::create_directory(dest);
    ui->expectMessage(NoCodeMessage);
    std::array<bool, Field::Count> fields{};
    // Field 0 and every third field from 2: 0, 2, 5, 8 and so on, a pattern neither all on nor all
    // off.
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = i == 0 || i % 3 == 2;
    {
        auto w = Start();
        w->FormatEdit->setText("ABC####@");
        w->RotationRadio->setItemIndex(3);
        w->SuffixFormatEdit->setText("-@");
        w->FirstSuffixCheckBox->setChecked(true);
        w->RenameCheckBox->setChecked(true);
        w->DatabaseGroup->setItemIndex(2);
        w->WriteCSVCheckBox->setChecked(false);
        w->CSVFileNameEdit->setText("Müller Belege.csv");
        w->SourceDirCombo->setDirectory(ToUnicode(source));
        w->DestDirCombo->setDirectory(ToUnicode(dest));
        w->WatchModeRadio->setItemIndex(3);
        w->SidecarCheckBox->setChecked(true);
        w->ScinameCheckBox->setChecked(true);
        // The window position global is a saved key too, so it is changed away from the value
        // Start sets.
        LastYWindow = 250;
        w->CodeRadio->setItemIndex(0);
        for (std::size_t i = 0; i < fields.size(); ++i)
            FieldTable[i].Selected = fields[i];
        Save(*w);
    }
    const std::string saved = Config();

    auto w = Start();  // Code is set now: no message
    EXPECT_EQ(w->FormatEdit->text(), "ABC####@");
    EXPECT_EQ(w->RotationRadio->itemIndex(), 3);
    EXPECT_EQ(w->SuffixFormatEdit->text(), "-@");
    EXPECT_EQ(w->InitialEdit->text(), "-a");  // the format's change handler ran
    EXPECT_FALSE(w->TensUpDown->isEnabled());
    EXPECT_TRUE(w->FirstSuffixCheckBox->isChecked());
    EXPECT_TRUE(w->RenameCheckBox->isChecked());
    EXPECT_EQ(w->DatabaseGroup->itemIndex(), 2);
    EXPECT_FALSE(w->WriteCSVCheckBox->isChecked());
    EXPECT_EQ(w->CSVFileNameEdit->text(), QString("Müller Belege.csv"));
    EXPECT_EQ(ToAnsi(w->SourceDirCombo->directory()), source);
    EXPECT_EQ(ToAnsi(w->DestDirCombo->directory()), dest);
    EXPECT_EQ(w->WatchModeRadio->itemIndex(), 3);
    EXPECT_FALSE(w->DestDirCombo->isEnabled());  // Rename Only, as if clicked
    EXPECT_TRUE(w->SidecarCheckBox->isChecked());
    EXPECT_TRUE(w->ScinameCheckBox->isChecked());
    EXPECT_EQ(LastYWindow, 250);
    EXPECT_EQ(w->CodeRadio->itemIndex(), 0);
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(FieldTable[i].Selected, fields[i]) << "field " << i;
    Save(*w);
    // Saving again after the restart gives the same bytes, so what was read back holds every key
    // exactly.
    EXPECT_EQ(Config(), saved);
}

struct StartCase {
    const char* what;
    std::string config;
    std::vector<std::string> messages;  // in order
    std::function<void(const TForm1&, const std::string& programFolder)> check;
};

TEST_F(MainWindowTest, StartUpReadsTheSettingsFileIntoTheControls)
{
    // A path never created, so both folder keys name a folder that cannot be opened.
    const std::string gone = folder.file("photos that were moved");
    const std::vector<StartCase> cases = {
        {"a missing watched folder is named and the keys after it are read",
         "Source: " + gone + "\r\nMode: 1\r\nCode: 1\r\n",
         {"The Watched Folder saved in Config.txt cannot be opened: " + gone},
         [](const TForm1& w, const std::string& program) {
             // The watched folder falls back to the program folder, and reading goes on to the
             // Mode key after it.
             EXPECT_EQ(ToAnsi(w.SourceDirCombo->directory()), program);
             EXPECT_EQ(w.WatchModeRadio->itemIndex(), 1);
         }},
        {"a missing destination folder is named",
         "Code: 0\r\nDest: " + gone + "\r\n",
         {"The Destination Folder saved in Config.txt cannot be opened: " + gone},
         [this](const TForm1& w, const std::string&) {
             // The destination falls back to the folder the process started in.
             EXPECT_EQ(ToAnsi(w.DestDirCombo->directory()), startFolder);
         }},
        {"out-of-range choices are clamped before use",
         "QWK settings\r\nDatabase: -1\r\nMode: 9\r\nRotation: 12\r\nCode: 4\r\n", {},
         [](const TForm1& w, const std::string&) {
             // -1 is raised to 0; Mode 9, Rotation 12 and Code 4 are lowered to their highest
             // choices, 3, 3 and 1.
             EXPECT_EQ(w.DatabaseGroup->itemIndex(), 0);
             EXPECT_EQ(w.WatchModeRadio->itemIndex(), 3);
             EXPECT_FALSE(w.DestDirCombo->isEnabled());
             EXPECT_EQ(w.RotationRadio->itemIndex(), 3);
             EXPECT_EQ(w.CodeRadio->itemIndex(), 1);
         }},
        {"short Fields: message, then the start goes on; field 0 forced on",
         "Fields: 0" + std::string(25, '1') + "\r\nSuffixFormat: _##\r\n",
         {FieldsLengthMessage, NoCodeMessage},
         [](const TForm1& w, const std::string&) {
             // The string is 26 characters, a 0 then 25 ones: field 0 is selected and kept despite
             // its 0, fields 1 to 25 follow the ones, and field 26 is not selected.
             EXPECT_TRUE(FieldTable[0].Selected);
             EXPECT_TRUE(FieldTable[0].Keep);
             EXPECT_TRUE(FieldTable[25].Selected);
             EXPECT_FALSE(FieldTable[26].Selected);
             // The format _## gives two digits, so the start of 1 shows as _01.
             EXPECT_EQ(w.InitialEdit->text(), "_01");
         }},
        {"an empty file keeps the design values", "", {NoCodeMessage},
         [](const TForm1& w, const std::string&) {
             EXPECT_EQ(w.FormatEdit->text(), "QZX0######");
             EXPECT_EQ(w.RotationRadio->itemIndex(), 1);
             EXPECT_EQ(w.InitialEdit->text(), "_1");
             EXPECT_EQ(LastYWindow, 100);
         }},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(folder.file("Config.txt"), c.config);
        for (const std::string& message : c.messages)
            ui->expectMessage(message);
        auto w = Start();
        // Every queued message must have been shown by the time the window is built.
        EXPECT_TRUE(ui->allExpectedShown());
        c.check(*w, folder.path());
    }
}

TEST_F(MainWindowTest, AFailedSaveLeavesTheOldFile)
{
    WriteFileBytes(folder.file("Config.txt"), "Code: 1\r\nMode: 2\r\n");
    auto w = Start();
    // Files may not grow past 16 bytes now: the new settings cannot be written whole.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so the saved old limits can be put back.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    ui->expectMessage();  // the writer's own failure message
    w->SaveSettings1->trigger();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_NE(ui->shown.back().text.find("Config.txt"), std::string::npos) << ui->shown.back().text;
    EXPECT_EQ(Config(), "Code: 1\r\nMode: 2\r\n");
    // No file starting with the writer's temporary prefix may remain: rfind at position 0 returns
    // 0 only for such a name.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".quenwick-new-", 0), 0u) << entry.path();
}

TEST_F(MainWindowTest, HelpAndViewCommandsOpenTheirWindows)
{
    WriteFileBytes(folder.file("Config.txt"), "Code: 0\r\n");
    auto w = Start();
    TAboutBox about(w.get());
    THelpForm help(w.get());
    TLogViewerForm viewer(w.get());
    TestHttpServer server;
    // A local HTTP server serves the help page, so the help window loads it without any outside
    // network.
    server.setPage("/help/QuenwickHelp.html", {200, "<p>How to watch a folder</p>", false});
    help.SetPages(HelpPages::InFolder(server.url("/help/")));

    w->About1->trigger();
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.VersionLabel->text(), "Version 0.10.3.5");

    bool helpShown = false;
    // The help check runs from a zero-delay timer because the trigger returns only after the
    // window closes; the button click closes it.
    QTimer::singleShot(0, &help, [&] {
        helpShown = help.isVisible();
        // Waits up to 20 seconds for the page to finish loading before reading its text.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !help.CppWebBrowser1->isLoading(); }, 20000));
        EXPECT_TRUE(help.CppWebBrowser1->view()->toPlainText().contains("How to watch a folder"));
        help.Button1->click();
    });
    w->Help2->trigger();
    EXPECT_TRUE(helpShown);
    EXPECT_FALSE(help.isVisible());

    // The log is written with CRLF endings and the viewer must show plain newlines.
    WriteFileBytes(LogFilePath(), "09:00:00: first\r\n09:00:01: last\r\n");
    QString shown;
    QTimer::singleShot(0, &viewer, [&] {
        shown = viewer.Memo1->toPlainText();
        viewer.Button1->click();
    });
    w->ViewLogFile1->trigger();
    EXPECT_EQ(shown, "09:00:00: first\n09:00:01: last\n");
}

// ---------------------------------------------------------------- suffix display

QToolButton* Arrow(UpDown* upDown, Qt::ArrowType type)
{
    // Finds the arrow by its arrow type, not by child order.
    for (QToolButton* b : upDown->findChildren<QToolButton*>())
        if (b->arrowType() == type)
            return b;
    ADD_FAILURE() << "no arrow";
    // Callers get a null button after the failure is recorded.
    return nullptr;
}

struct DisplayStep {
    // Each step's action, then the suffix shown, the start number and whether the tens arrows are
    // enabled afterwards.
    const char* action;  // "ones+", "ones-", "tens+", "tens-" or a new format
    const char* display;
    int start;
    bool tensEnabled;
};

TEST_F(MainWindowTest, SuffixDisplayFollowsArrowClicksAndFormatChanges)
{
    WriteFileBytes(folder.file("Config.txt"), "Code: 0\r\n");
    auto w = Start();
    // In the letter format _@, a is 1 and o is 15; switching to it moves the whole start into the
    // ones, so 15 shows as _o, and a start of 36 has no letter and drops back to 1.
    const DisplayStep steps[] = {
        {"ones-", "_0", 0, true},
        {"ones-", "_0", 0, true},   // never below 0
        {"ones+", "_1", 1, true},
        {"tens+", "_11", 11, true},
        {"ones-", "_10", 10, true},
        {"ones-", "_9", 9, true},   // borrow from the tens
        {"ones+", "_10", 10, true}, // carry into the tens
        {"tens+", "_20", 20, true},
        {"ones+", "_21", 21, true},
        {"tens-", "_11", 11, true},
        {"tens-", "_1", 1, true},
        {"tens-", "_1", 1, true},   // tens stop at 0
        {"_##", "_01", 1, true},
        {"tens+", "_11", 11, true},
        {"ones+", "_12", 12, true},
        {"ones+", "_13", 13, true},
        {"ones+", "_14", 14, true},
        {"ones+", "_15", 15, true},
        {"_@", "_o", 15, false},    // the whole start moves to the ones
        {"tens+", "_o", 15, false}, // disabled
        {"ones+", "_p", 16, false},
        {"_#", "_16", 16, true},
        {"tens+", "_26", 26, true},
        {"tens+", "_36", 36, true},
        {"_@", "_a", 1, false},     // above 26: back to 1
    };
    UpDown* ones = w->OnesUpDown;
    UpDown* tens = w->TensUpDown;
    EXPECT_EQ(w->InitialEdit->text(), "_1");
    for (const DisplayStep& step : steps) {
        SCOPED_TRACE(step.action);
        const std::string action = step.action;
        if (action == "ones+") QTest::mouseClick(Arrow(ones, Qt::UpArrow), Qt::LeftButton);
        else if (action == "ones-") QTest::mouseClick(Arrow(ones, Qt::DownArrow), Qt::LeftButton);
        else if (action == "tens+") QTest::mouseClick(Arrow(tens, Qt::UpArrow), Qt::LeftButton);
        else if (action == "tens-") QTest::mouseClick(Arrow(tens, Qt::DownArrow), Qt::LeftButton);
        else w->SuffixFormatEdit->setText(QString::fromStdString(action));
        EXPECT_EQ(w->InitialEdit->text(), step.display);
        // The start number read from the controls matches the step.
        EXPECT_EQ(SuffixStart(), step.start);
        EXPECT_EQ(tens->isEnabled(), step.tensEnabled);
        // Formatting the start number gives back exactly what the display shows.
        EXPECT_EQ(FormatSuffix(SuffixStart()), step.display);
    }
}

TEST_F(MainWindowTest, SuffixStartReachesTheTopOfTheTens)
{
    WriteFileBytes(folder.file("Config.txt"), "Code: 0\r\n");
    auto w = Start();
    QToolButton* tensUp = Arrow(w->TensUpDown, Qt::UpArrow);
    // 105 clicks would add 1050, but the tens box stops at 1000; with the ones still at 1 the
    // start is 1001.
    for (int i = 0; i < 105; ++i)
        QTest::mouseClick(tensUp, Qt::LeftButton);
    EXPECT_EQ(w->TensEdit->text(), "1000");
    EXPECT_EQ(SuffixStart(), 1001);
    for (int i = 0; i < 12; ++i)
        QTest::mouseClick(Arrow(w->OnesUpDown, Qt::UpArrow), Qt::LeftButton);
    // Of twelve ones clicks only eight take effect: with the tens at their top there is no carry,
    // so the ones stop at 9.
    EXPECT_EQ(w->InitialEdit->text(), "_1009");
}

}  // namespace
