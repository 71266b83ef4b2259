// The small widgets standing in for the old controls, the wait window and the slot guard.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <unistd.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include "QtUi.h"
#include "AppTestSupport.h"
#include "ClampedProgressBar.h"
#include "FolderList.h"
#include "Globals.h"
#include "Guarded.h"
#include "Misc.h"
#include "RadioGroup.h"
#include "RecordingUi.h"
#include "UpDown.h"
#include "Wait.h"

namespace {

class WidgetsTest : public testing::Test {
protected:
    // Each test first calls TestApplication so that widgets can be created.
    void SetUp() override { TestApplication(); }
};

TEST_F(WidgetsTest, RadioGroupClampsItsIndexAndFiresOnlyOnAChange)
{
    RadioGroup group("Code", {"Code 39", "Code128", "Other"});
    int fired = 0;
    QObject::connect(&group, &RadioGroup::clicked, [&] { ++fired; });
    // A new group has no item chosen.
    ASSERT_EQ(group.itemIndex(), -1);

    struct Step {
        int set;
        int expectIndex;
        bool expectFired;
    };
    // Steps run in order on the same group, so each starts from the index the step before left;
    // only an actual change of index may fire clicked.
    const Step steps[] = {
        {-1, -1, false},  // nothing chosen already
        {5, 2, true},     // beyond the last item: the last
        {2, 2, false},    // the same
        {0, 0, true},
        {-7, -1, true},   // below -1: nothing chosen
        {-1, -1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        fired = 0;
        group.setItemIndex(s.set);
        EXPECT_EQ(group.itemIndex(), s.expectIndex);
        EXPECT_EQ(fired, s.expectFired ? 1 : 0);
        // Only the button at the chosen index is checked; at -1 none is.
        for (int i = 0; i < group.count(); ++i) EXPECT_EQ(group.button(i)->isChecked(), i == s.expectIndex);
    }

    // The operator's click fires once; clicking the chosen item again is no change.
    fired = 0;
    group.button(1)->click();
    EXPECT_EQ(group.itemIndex(), 1);
    EXPECT_EQ(fired, 1);
    // Clicking the radio button that is already checked leaves the index at 1, so clicked does not
    // fire a second time.
    group.button(1)->click();
    EXPECT_EQ(fired, 1);
}

TEST_F(WidgetsTest, UpDownKeepsItsPositionInRangeAndWritesItsEdit)
{
    QLineEdit edit;
    UpDown upDown;
    upDown.setMin(-1);
    upDown.setMax(11);
    upDown.setPosition(1);
    // Associating the edit writes the current position into it at once.
    upDown.setAssociate(&edit);
    EXPECT_EQ(edit.text(), "1");

    std::vector<UpDown::Button> clicks;
    QObject::connect(&upDown, &UpDown::clicked, [&](UpDown::Button b) { clicks.push_back(b); });
    // -5 lies below the minimum and is clamped to -1; the edit follows, but a move made by code
    // emits no clicked.
    upDown.setPosition(-5);
    EXPECT_EQ(upDown.position(), -1);
    EXPECT_EQ(edit.text(), "-1");
    EXPECT_TRUE(clicks.empty());  // code moves it without a click

    // With a step of 10 and a maximum of 1000, the position 1000 is the top of the range.
    upDown.setIncrement(10);
    upDown.setMax(1000);
    upDown.setPosition(1000);
    EXPECT_EQ(edit.text(), "1000");  // no digit grouping: the text reads back as a number

    // An arrow at the end of the range still clicks, and the position stays in range.
    const auto arrows = upDown.findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // At the maximum the arrow still emits clicked with Next, while the position stays at 1000.
    arrows[0]->click();  // the upper arrow
    EXPECT_EQ(upDown.position(), 1000);
    EXPECT_EQ(clicks, std::vector<UpDown::Button>{UpDown::Button::Next});
}

TEST_F(WidgetsTest, FolderListSelectsExistingFoldersOnlyAndMovesTheCurrentDirectory)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("Photos/2024"));
    // The hidden folder is created so that the check below can confirm that the list leaves
    // dot-folders out.
    std::filesystem::create_directories(dir.file(".hidden"));
    FolderList list;
    int changes = 0;
    QObject::connect(&list, &FolderList::directoryChanged, [&] { ++changes; });

    // Setting the directory also changes the process's current directory and emits
    // directoryChanged once.
    list.setDirectory(QString::fromStdString(dir.path()));
    EXPECT_EQ(list.directory().toStdString(), dir.path());
    EXPECT_EQ(QDir::currentPath().toStdString(), dir.path());
    EXPECT_EQ(changes, 1);
    QStringList shown;
    for (int i = 0; i < list.count(); ++i) shown << list.item(i)->text().trimmed();
    EXPECT_TRUE(shown.contains("Photos"));
    EXPECT_FALSE(shown.contains(".hidden"));

    // The operator opens an entry; the list is refilled once the event is over.
    const auto photos = list.findItems("Photos", Qt::MatchEndsWith);
    ASSERT_EQ(photos.size(), 1);
    // Emitting itemActivated stands in for the operator opening the entry; the refill is deferred,
    // so events must be processed before the directory is checked.
    emit list.itemActivated(photos[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.directory().toStdString(), dir.file("Photos"));

    // Code may give a name relative to the current folder.
    list.setDirectory("2024");
    // "2024" is resolved against the current directory, which is now Photos.
    EXPECT_EQ(list.directory().toStdString(), dir.file("Photos/2024"));

    // A missing folder is an error and changes nothing.
    EXPECT_THROW(list.setDirectory(QString::fromStdString(dir.file("gone"))), std::runtime_error);
    EXPECT_EQ(list.directory().toStdString(), dir.file("Photos/2024"));
    EXPECT_EQ(QDir::currentPath().toStdString(), dir.file("Photos/2024"));
    // Three changes: the first folder, Photos and 2024; the failed call emitted none.
    EXPECT_EQ(changes, 3);

    list.setDirectory("/");
    // The root folder is kept as "/" itself.
    EXPECT_EQ(list.directory(), "/");
}

TEST_F(WidgetsTest, ProgressBarClampsItsPosition)
{
    ClampedProgressBar bar;
    // Each pair is the value set and the value expected back; values are clamped to 0..100, e.g.
    // 150 gives 100 and -5 gives 0.
    const std::pair<int, int> cases[] = {{50, 50}, {150, 100}, {-5, 0}, {100, 100}, {0, 0}};
    for (auto [set, shown] : cases) {
        bar.setPosition(set);
        EXPECT_EQ(bar.position(), shown) << set;
    }
}

TEST_F(WidgetsTest, ShowWaitKeepsALineForAnEmptyText)
{
    TempProgramFolder program;
    ScopedRecordingUi recorder;
    TWaitForm form;
    EXPECT_EQ(form.UpperLabel->text(), "Scanning");
    EXPECT_EQ(form.LowerLabel->text(), "");
    // A new wait form shows "Scanning" over an empty line and starts hidden.
    EXPECT_FALSE(form.isVisible());

    struct Step {
        const char* upper;
        const char* lower;
        const char* expectUpper;
        const char* expectLower;
    };
    // An empty text keeps the label's previous text, and the steps run in order, so the third step
    // keeps "2" from the second.
    const Step steps[] = {
        {"Searching for barcode...", "1", "Searching for barcode...", "1"},
        {"", "2", "Searching for barcode...", "2"},
        {"Vertical", "", "Vertical", "2"},
        {"", "", "Vertical", "2"},
    };
    for (const Step& s : steps) {
        // Hiding first means isVisible proves that this call to ShowWait showed the form.
        form.hide();
        ShowWait(s.upper, s.lower);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.UpperLabel->text().toStdString(), s.expectUpper);
        EXPECT_EQ(form.LowerLabel->text().toStdString(), s.expectLower);
    }
    // Every call leaves its trace mark.
    const std::string log = ReadFileBytes(LogFilePath());
    std::size_t marks = 0;
    // Each search restarts one byte past the last hit, so every mark is counted once; four marks
    // means every call logged one, including the call with two empty texts.
    for (std::size_t at = log.find("Mark Location: Wait"); at != std::string::npos; at = log.find("Mark Location: Wait", at + 1))
        ++marks;
    EXPECT_EQ(marks, 4u);
}

TEST_F(WidgetsTest, GuardedSlotShowsTheExceptionAndTheLoopGoesOn)
{
    ScopedRecordingUi recorder;
    recorder->expectError("database is locked");
    // The second expected error is empty because the int thrown below is not a std::exception and
    // so carries no message.
    recorder->expectError("");
    QPushButton button;
    int after = 0;
    QObject::connect(&button, &QPushButton::clicked, guarded([] { throw std::runtime_error("database is locked"); }));
    // guarded accepts a slot that takes clicked's bool argument as well as one that takes none.
    QObject::connect(&button, &QPushButton::clicked, guarded([](bool) { throw 42; }));
    QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });
    button.click();
    // Both exceptions are caught inside guarded, so the slot connected after them still runs.
    EXPECT_EQ(after, 1);  // the later slot still ran
}

TEST_F(WidgetsTest, QtUiBoxesAnswerWithTheButtonPressed)
{
    // Message and error boxes take the application name as their title.
    QApplication::setApplicationName("Quenwick");
    QtUi qtUi;
    struct Case {
        const char* name;
        std::function<bool()> ask;
        QMessageBox::StandardButton press;
        bool expectAnswer;
        const char* expectTitle;
        QMessageBox::Icon expectIcon;
    };
    const Case cases[] = {
        {"OK", [&] { return qtUi.askOkCancel("This will take several minutes"); }, QMessageBox::Ok, true, "Continue?",
         QMessageBox::NoIcon},
        {"Cancel", [&] { return qtUi.askOkCancel("This will take several minutes"); }, QMessageBox::Cancel, false,
         "Continue?", QMessageBox::NoIcon},
        {"Yes", [&] { return qtUi.askYesNo("Change in CSV File", "Replace?"); }, QMessageBox::Yes, true, "Replace?",
         QMessageBox::NoIcon},
        {"No", [&] { return qtUi.askYesNo("Change in CSV File", "Replace?"); }, QMessageBox::No, false, "Replace?",
         QMessageBox::NoIcon},
        {"message", [&] { qtUi.showMessage("Update complete."); return true; }, QMessageBox::Ok, true, "Quenwick",
         QMessageBox::NoIcon},
        {"error", [&] { qtUi.showError("disk full"); return true; }, QMessageBox::Ok, true, "Quenwick",
         QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        // The icon starts as Warning, which no case expects, so a box that never appeared fails
        // the icon check as well as the pressed check.
        QMessageBox::Icon icon = QMessageBox::Warning;
        bool pressed = false;
        // The ask call blocks in the box's own event loop, and this zero-delay timer fires inside
        // it: it finds the modal box, records its title and icon and presses the case's button.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            title = box->windowTitle();
            icon = box->icon();
            if (QAbstractButton* b = box->button(c.press)) {
                b->click();
                pressed = true;
            }
        });
        // The ask call returns only once the timer has pressed a button, and its result must match
        // that button.
        EXPECT_EQ(c.ask(), c.expectAnswer);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(icon, c.expectIcon);
        EXPECT_EQ(title.toStdString(), c.expectTitle);
    }
}

}  // namespace
