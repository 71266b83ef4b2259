// The main window after a real start-up in a test program folder.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include "AppTestSupport.h"
#include "FieldTable.h"
#include "FolderList.h"
#include "Globals.h"
#include "ImageView.h"
#include "Misc.h"
#include "QtUi.h"
#include "RadioGroup.h"
#include "RecordingUi.h"
#include "Renamer.h"
#include "Wait.h"

namespace {

// Fixture for one main-window test. SetUp prepares the application before each test body. Each
// test calls Start itself, so it can first place files, such as a long log, in the program folder
// before the window reads them.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override { TestApplication(); }

    // Starts the main window and the wait window as the program does.
    void Start()
    {
        // The expected message is registered before the window is built because building it shows
        // the message. The assertion after construction then fails the test if the message never
        // appeared.
        recorder->expectMessage("Select either Code 39 or Code 128");
        form = new TForm1(program.folder());
        // The wait window is not kept in a member. Tests reach it through the global WaitForm.
        new TWaitForm(form);
        ASSERT_TRUE(recorder->allExpectedShown());
    }
    // Deleting a null pointer does nothing, so tests that never call Start, or whose construction
    // threw, tear down without harm.
    void TearDown() override { delete form; }

    // Owns the temporary program folder; folder() returns its path with a trailing slash.
    ProgramFolderFixture program;
    // Captures message boxes so tests can expect them instead of blocking on them.
    ScopedRecordingUi recorder;
    // Owned by the fixture and deleted in TearDown.
    TForm1* form = nullptr;
};

TEST_F(MainWindowTest, FirstStartBuildsTheFieldTableAndShowsTheDesignValues)
{
    Start();
    EXPECT_EQ(ProgramFolder, program.folder());
    // The combo shows the folder without its trailing slash, so "/" is appended before comparing
    // it with program.folder().
    EXPECT_EQ(form->SourceDirCombo->directory().toStdString() + "/", program.folder());
    EXPECT_EQ(MainWindowHandle, form);

    // Start-up builds 27 rows, indexes 0 to 26. Only the first row is checked as both selected and
    // kept.
    ASSERT_EQ(FieldTable.size(), 27u);
    EXPECT_EQ(FieldTable[0].FieldName, "CatalogNumber");
    EXPECT_EQ(FieldTable[26].FieldName, "RecordEnteredBy");
    EXPECT_TRUE(FieldTable[0].Selected);
    EXPECT_TRUE(FieldTable[0].Keep);
    EXPECT_FALSE(FieldTable[1].Keep);

    // The first start has no log yet: nothing was reported and nothing created but the log itself.
    EXPECT_FALSE(recorder->unexpectedBoxes());

    EXPECT_EQ(form->windowTitle(), "Quenwick");
    EXPECT_EQ(form->centralWidget()->size(), QSize(512, 488));
    // An index of -1 means no item is selected, unlike the other radio groups, which start on a
    // fixed item.
    EXPECT_EQ(form->CodeRadio->itemIndex(), -1);
    EXPECT_EQ(form->RotationRadio->itemIndex(), 1);
    EXPECT_EQ(form->WatchModeRadio->itemIndex(), 0);
    EXPECT_EQ(form->DatabaseGroup->itemIndex(), 0);
    EXPECT_EQ(form->FormatEdit->text(), "QZX0######");
    EXPECT_EQ(form->CSVFileNameEdit->text(), "Images.csv");
    EXPECT_TRUE(form->WriteCSVCheckBox->isChecked());
    // isVisibleTo(form) checks visibility relative to the form, so the result does not depend on
    // whether the form itself is on screen.
    EXPECT_FALSE(form->ContinueCheckBox->isVisibleTo(form));
    EXPECT_FALSE(form->AbortCheckBox->isVisibleTo(form));
    EXPECT_FALSE(form->UpdateCountries1->isVisible());
    EXPECT_TRUE(form->UpdateAll1->isVisible());
    EXPECT_TRUE(DebugModeOn);

    // The hidden sign is drawn: red frame, white inside, red text somewhere in the word's place.
    ASSERT_FALSE(form->WatchImage->isVisible());
    const QImage& sign = form->WatchImage->picture();
    // The sign is a 113 by 26 picture. Its corner pixel belongs to the red frame, and (5, 13) lies
    // in the white area left of the text box scanned below.
    ASSERT_EQ(sign.size(), QSize(113, 26));
    EXPECT_EQ(sign.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(sign.pixelColor(5, 13), QColor(Qt::white));
    // The scan covers x 13 to 110 and y 2 to 23 and counts strongly red, weakly green pixels.
    // Requiring more than 50 tests only that text was drawn, not its exact pixels.
    int redInside = 0;
    for (int y = 2; y < 24; ++y)
        for (int x = 13; x < 111; ++x) redInside += sign.pixelColor(x, y).red() > 200 && sign.pixelColor(x, y).green() < 100;
    EXPECT_GT(redInside, 50);

    // The database is open and answers.
    RunSelectQuery("SELECT Country FROM Countries WHERE Country = ?", {"Canada"});
    // Eof after the query shows that the query ran on an open database and returned no row.
    EXPECT_TRUE(form->SQLQuery1.Eof());
}

TEST_F(MainWindowTest, StartPrunesALongLog)
{
    // The log is 200001 bytes. Pruning keeps from character 200001 / 2 = 100000, counted from 1,
    // which is the last 'a' plus all 100001 'b's, so 100002 bytes are kept.
    const std::string log = std::string(100000, 'a') + std::string(100001, 'b');
    WriteFileBytes(program.file("Quenwick.log"), log);
    Start();
    const std::string after = ReadFileBytes(program.file("Quenwick.log"));
    EXPECT_EQ(after.substr(0, 100002), "a" + std::string(100001, 'b'));
    // The search starts after the kept part so that only the appended pruning note can match.
    EXPECT_NE(after.find(": Pruning log file\r\n", 100002), std::string::npos);
}

TEST_F(MainWindowTest, EveryShownCaptionFitsItsControlInsideTheWindow)
{
    Start();
    QWidget* client = form->centralWidget();
    int checked = 0;
    for (QWidget* w : client->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form)) continue;
        // mapTo gives the position in client coordinates even for widgets nested in group boxes.
        const QRect inClient(w->mapTo(client, QPoint(0, 0)), w->size());
        // The two controls placed below the client area on purpose are out of sight.
        const bool belowClient = w == form->ModeRadioGroup || form->ModeRadioGroup->isAncestorOf(w) ||
                                 w == form->PauseCheckBox;
        // The mode group, its children and the pause box must start at or below the client height,
        // so they are hidden rather than clipped.
        if (belowClient) {
            EXPECT_GE(inClient.top(), client->height());
            continue;
        }
        EXPECT_TRUE(client->rect().contains(inClient)) << w->metaObject()->className();
        auto* button = qobject_cast<QAbstractButton*>(w);
        auto* label = qobject_cast<QLabel*>(w);
        // Push buttons are skipped. Labels are checked even with empty text. A caption fits when
        // the widget's preferred width is no larger than its actual width.
        if ((button && !button->text().isEmpty() && !qobject_cast<QPushButton*>(w)) || label) {
            EXPECT_LE(w->sizeHint().width(), w->width())
                << (button ? button->text() : label->text()).toStdString() << " is cut off";
            ++checked;
        }
    }
    // The lower bound keeps the test from passing when the filters above let almost no widget
    // through.
    EXPECT_GE(checked, 20);
}

TEST_F(MainWindowTest, StopWatchingRestoresTheIdleLook)
{
    Start();
    // The running-watch look is set up by hand here: the button text, the sign, the wait window, a
    // checked box, disabled modes, two pending renames and disabled menus.
    form->WatchButton->setText("Stop Watching");
    form->WatchImage->show();
    WaitForm->show();
    form->ContinueCheckBox->setChecked(true);
    form->WatchModeRadio->setEnabled(false);
    RenameList.push_back({"IMG_0001", "QZX0000001", "_1"});
    RenameList.push_back({"IMG_0002", "QZX0000001", "_2"});
    // Each menu is disabled through its menuAction, which is what the menu bar shows.
    for (QMenu* menu : {form->File1, form->UpdateDatabase1, form->View1, form->Help1})
        menu->menuAction()->setEnabled(false);

    // StopWatching must undo every item set above; each expectation below matches one of them.
    StopWatching();

    EXPECT_EQ(form->WatchButton->text(), "Watch");
    EXPECT_FALSE(form->WatchImage->isVisible());
    EXPECT_FALSE(WaitForm->isVisible());
    EXPECT_FALSE(form->ContinueCheckBox->isChecked());
    EXPECT_TRUE(form->WatchModeRadio->isEnabled());
    EXPECT_TRUE(RenameList.empty());
    for (QMenu* menu : {form->File1, form->UpdateDatabase1, form->View1, form->Help1})
        EXPECT_TRUE(menu->menuAction()->isEnabled()) << menu->title().toStdString();
}

TEST_F(MainWindowTest, HideWorkFormsHidesTheWaitWindowAndRestoresTheMainWindow)
{
    Start();
    ShowWait("Scanning", "1");
    form->showMinimized();
    HideWorkForms();
    EXPECT_FALSE(WaitForm->isVisible());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());
}

// Each step resets IsNewSpecimen so its expectation stands on its own. The table shows four
// things: setting the current index, by code or by click, leaves the flag unset; index 9 is
// clamped to 3; only index 3 disables the destination combo; and a disabled combo gets the grey
// base colour.
TEST_F(MainWindowTest, WatchingModeChoiceSetsNewSpecimenOnlyOnAChange)
{
    Start();
    struct Step {
        const char* what;
        int index;
        bool byOperator;  // click the item, as opposed to code setting the index
        bool expectNewSpecimen;
        bool expectDestEnabled;
    };
    const Step steps[] = {
        {"same mode set by code", 0, false, false, true},
        {"Rename Only by code", 3, false, true, false},
        {"Rename Only again by code", 3, false, false, false},
        {"Rename Only clicked again", 3, true, false, false},
        {"By Specimen clicked", 1, true, true, true},
        {"index beyond the list: clamped to Rename Only", 9, false, true, false},
        {"Prompt Each Image by code", 2, false, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        IsNewSpecimen = false;
        if (s.byOperator)
            form->WatchModeRadio->button(s.index)->click();
        else
            form->WatchModeRadio->setItemIndex(s.index);
        EXPECT_EQ(IsNewSpecimen, s.expectNewSpecimen);
        EXPECT_EQ(form->DestDirCombo->isEnabled(), s.expectDestEnabled);
        // The base colour is 0xE3E3E3 exactly when the combo is disabled, and any other colour
        // otherwise.
        EXPECT_EQ(form->DestDirCombo->palette().color(QPalette::Base) == QColor(0xE3, 0xE3, 0xE3),
                  !s.expectDestEnabled);
    }
    // The last step left index 2, and WatchingMode reports it.
    EXPECT_EQ(WatchingMode(), 2);
}

TEST_F(MainWindowTest, DebugModeAndDemoModeToggle)
{
    Start();
    form->DebugMode->trigger();  // the flag starts set, so the first command clears it
    EXPECT_FALSE(DebugModeOn);
    EXPECT_TRUE(form->DebugMode->icon().isNull());
    // The message is expected only for the second trigger, the one that turns debug output on. The
    // third trigger turns it off again without a message.
    recorder->expectMessage("Extra debug information will be written to the log file.");
    form->DebugMode->trigger();
    EXPECT_TRUE(DebugModeOn);
    EXPECT_FALSE(form->DebugMode->icon().isNull());
    form->DebugMode->trigger();
    EXPECT_TRUE(form->DebugMode->icon().isNull());

    // Index 1 shows the pause box. Returning to 0 both hides and unchecks it, so a hidden pause
    // can never stay in force.
    form->ModeRadioGroup->setItemIndex(1);
    EXPECT_TRUE(form->PauseCheckBox->isVisibleTo(form));
    form->PauseCheckBox->setChecked(true);
    form->ModeRadioGroup->setItemIndex(0);
    EXPECT_FALSE(form->PauseCheckBox->isVisibleTo(form));
    EXPECT_FALSE(form->PauseCheckBox->isChecked());
}

TEST_F(MainWindowTest, AFailedStartLeavesNoPointerToTheDestroyedWindowForItsErrorBox)
{
    // The program folder is gone: selecting it fails after the window was shown, which
    // destroys the half-built window on the way out.
    EXPECT_THROW(new TForm1(program.folder() + "gone/"), std::runtime_error);
    // After the constructor throws, both globals must be null so the error box shown later does
    // not reference the deleted window.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(MainWindowHandle, nullptr);

    // Start-up then shows the exception in the program's own error box.
    QApplication::setApplicationName("Quenwick");
    QtUi qtUi;
    bool shown = false;
    // showError blocks in a modal loop. The zero-delay timer fires inside that loop, records
    // whether the box text matches and clicks OK to end it. If no modal box is open, shown stays
    // false.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text() == "Cannot select folder";
            box->button(QMessageBox::Ok)->click();
        }
    });
    qtUi.showError("Cannot select folder");
    EXPECT_TRUE(shown);
}

// Pruning runs at every start; here it is called on its own with logs of chosen lengths.
TEST(LogPruning, CutsOnlyALogLongerThan200000CharactersToItsSecondHalf)
{
    TempProgramFolder program;
    ScopedRecordingUi recorder;
    // This helper writes digits 0 to 9 in turn, with "\r\n" in place of every 40th item, then cuts
    // the result to exactly n bytes. The cut can fall inside a line end.
    auto numbered = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; s.size() < n; ++i) s += (i % 40 == 39) ? std::string("\r\n") : std::to_string(i % 10);
        s.resize(n);
        return s;
    };
    // Each character is two bytes, so byte length and character length differ. This shows that
    // pruning counts characters.
    auto twoByte = [](std::size_t characters) {
        std::string s;
        for (std::size_t i = 0; i < characters; ++i) s += "\xC3\xA9";
        return s;
    };

    // Kept from character n / 2 (counted from 1): the last n - n / 2 + 1 characters.
    struct Case {
        const char* name;
        std::string log;
        // The size of the original's tail that must open the pruned file. For example, 2 * 100002
        // bytes means 100002 two-byte characters.
        std::size_t keptBytes;  // 0: not pruned
    };
    const Case cases[] = {
        {"exactly 200000", numbered(200000), 0},
        {"200001", numbered(200001), 100002},
        {"300000 bytes but 150000 characters", twoByte(150000), 0},
        {"200001 two-byte characters: cut between characters", twoByte(200001), 2 * 100002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(LogFilePath(), c.log);
        PruneLogFile();
        const std::string after = ReadFileBytes(LogFilePath());
        if (c.keptBytes == 0) {
            EXPECT_TRUE(after == c.log);
            continue;
        }
        // The kept text is the original's tail, and the note must follow it directly.
        const std::string kept = c.log.substr(c.log.size() - c.keptBytes);
        ASSERT_GT(after.size(), kept.size());
        EXPECT_TRUE(after.compare(0, kept.size(), kept) == 0);
        const std::string added = after.substr(kept.size());
        // Only the length of the time stamp is checked, because its value depends on the clock.
        EXPECT_EQ(added.size(), std::string("hh:mm:ss: Pruning log file\r\n").size()) << added;
        EXPECT_EQ(added.substr(8), ": Pruning log file\r\n");
    }

    // A log that does not exist yet is no error and stays absent.
    std::remove(LogFilePath().c_str());
    // Pruning a missing log neither creates the file nor shows a message.
    PruneLogFile();
    EXPECT_FALSE(std::ifstream(LogFilePath()).good());
    EXPECT_TRUE(recorder->shown.empty());
}

}  // namespace
