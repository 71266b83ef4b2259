// Continue and Abort, the date boxes, the found line on the photo, zoom and Full Size.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include "DateEntry.h"
#include "FieldTable.h"
#include "Globals.h"
#include "ImageView.h"
#include "ModalRun.h"
#include "PhotoTestSupport.h"
#include "ProcessPhoto.h"
#include "Renamer.h"
#include "Wait.h"

namespace {

using EntryCommandsTest = PhotoWindowTest;

// Tests the photo entry window's commands. NextDateText checks and completes a YYYY-MM-DD date at
// each keystroke, and each date box keeps its own previous text. Continue refuses catalog numbers
// that cannot name a file, and Abort stops watching without collecting the boxes. DrawScanLine
// clips the red found line to the found region at half scale. A double-click zooms into a quarter,
// and Full Size restores the scan. Window tests begin with Start, then drive the real forms by
// clicks, keys and modal runs, while a recorder checks that only expected message boxes appear.
TEST(DateEntry, EachKeyIsCheckedAndCompletedAtTheEnd)
{
    struct Case {
        const char* before;  // the text after the last change
        const char* typed;   // the box's text now
        const char* after;
        bool dashDeleted;
    };
    // After the year's fourth digit a dash is added. A first month digit of 2 to 9 is padded, as 7
    // gives 07-, while 0 or 1 waits for a second digit. A month of 13, a day of 32 or 1995-12-4 is
    // refused and the previous text kept. Letters, non-ASCII characters, a dash where a digit
    // belongs and an eleventh character are also refused.
    const Case cases[] = {
        {"199", "1995", "1995-", false},
        {"1995-", "1995-0", "1995-0", false},
        {"1995-0", "1995-05", "1995-05-", false},
        {"1995-05-", "1995-05-0", "1995-05-0", false},
        {"1995-05-0", "1995-05-01", "1995-05-01", false},
        {"1995-", "1995-7", "1995-07-", false},
        {"1995-", "1995-1", "1995-1", false},
        {"1995-1", "1995-13", "1995-1", false},
        {"1995-1", "1995-12", "1995-12-", false},
        {"1995-12-", "1995-12-4", "1995-12-", false},
        {"1995-12-3", "1995-12-32", "1995-12-3", false},
        {"1995-12-3", "1995-12-31", "1995-12-31", false},
        {"1995-", "1995", "199", true},  // the added dash deleted: the digit goes too
        {"1995-05-", "1995-05", "1995-0", true},
        {"19", "19a", "19", false},
        {"1995-05-01", "1995-05-011", "1995-05-01", false},
        {"1995-", "1995-é", "1995-", false},
        {"1995-", "1995-😀", "1995-", false},  // both halves of the pair go
        // A dash where a digit belongs is dropped.
        {"1995-", "1995--", "1995-", false},
        {"1995-1", "1995-1-", "1995-1", false},
        {"1995-12-", "1995-12--", "1995-12-", false},
        {"1995-12-3", "1995-12-3-", "1995-12-3", false},
    };
    for (const Case& c : cases) {
        // The new text is compared with the previous one, which is how deleting the added dash is
        // told apart from typing.
        const DateStep step = NextDateText(QString::fromUtf8(c.typed), QString::fromUtf8(c.before));
        EXPECT_EQ(step.Text.toStdString(), c.after) << c.typed;
        EXPECT_EQ(step.DashDeleted, c.dashDeleted) << c.typed;
    }
}

TEST_F(EntryCommandsTest, TypedDatesAreCompletedInEachBoxOnItsOwn)
{
    Start();
    EntryBox& collected = EntryOf(Field::CollectionDate);
    EntryBox& identified = EntryOf(Field::DateIdentified);
    // Keys go one at a time, so eight digits become 1995-05-01 through the dashes added after 1995
    // and 05.
    Type(collected, "19950501");
    EXPECT_EQ(collected.text(), "1995-05-01");

    // One box's last text says nothing about the other's: 1995 has grown in the second box,
    // though the first box's text was longer.
    collected.setText("");
    // Leaves the first box's last text at 1995-0, longer than anything typed in the second box
    // next.
    Type(collected, "1995-0");
    // Setting the text makes 199 the second box's previous text, so typing 5 completes to 1995-.
    identified.setText("199");
    Type(identified, "5");
    EXPECT_EQ(identified.text(), "1995-");

    identified.setText("");
    Type(identified, "2001a7");
    // The a is dropped and the 7 padded, giving 2001-07-.
    EXPECT_EQ(identified.text(), "2001-07-");
    QTest::keyClick(&identified, Qt::Key_Backspace);
    EXPECT_EQ(identified.text(), "2001-0");  // the added dash went, and the digit before it
    // The backspace in one box leaves the other box alone.
    EXPECT_EQ(collected.text(), "1995-0");
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(EntryCommandsTest, ContinueRefusesANumberThatCannotNameAFile)
{
    Start();
    struct Case {
        const char* number;
        const char* message;  // nullptr: accepted
    };
    const char* const unsafe =
        "Catalog number cannot be used as a file name: no \"/\", \"\\\" or control characters, and not \".\" or \"..\"";
    // Blank or whitespace-only gets its own message. A slash, backslash, tab, other control
    // characters including 0x7f, and exactly . or .. are refused as file names. A number that
    // merely starts with .. is accepted.
    const Case cases[] = {
        {"", "Catalog number cannot be blank"},
        {"   ", "Catalog number cannot be blank"},
        {"QZX/0001", unsafe},
        {"QZX\\0001", unsafe},
        {".", unsafe},
        {"..", unsafe},
        {"QZX\t0001", unsafe},
        {"QZX\x01" "0001", unsafe},
        {"QZX0001\x7f", unsafe},
        {"QZX0000123", nullptr},
        {"..QZX", nullptr},
    };
    // Set so the accepted case can show that Continue clears it.
    WaitForm->UpperLabel->setText("Searching for barcode...");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Seeded so a refused case can show nothing was collected from the boxes.
        FieldTable[Field::CatalogNumber].Value = "before";
        EntryOf(Field::CatalogNumber).setText(QString::fromUtf8(c.number));
        // Field 4's double quotes must come out as pairs of single quotes once collected.
        EntryOf(4).setText("a \"quoted\" date");
        if (c.message) recorder->expectMessage(c.message);
        bool stillOpen = false;
        // The watcher is given 99, the result RunModal must return when Continue leaves the form
        // open; an accepted Continue returns Accepted instead.
        ModalWatcher watcher([&] {
            PhotoForm->ProcessContinueButton->click();
            stillOpen = PhotoForm->isVisible();
        }, 99);
        const int result = RunModal(*PhotoForm);
        EXPECT_EQ(stillOpen, c.message != nullptr);
        if (c.message) {
            EXPECT_EQ(result, 99);
            EXPECT_EQ(FieldTable[Field::CatalogNumber].Value, "before");  // nothing collected
        } else {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(FieldTable[Field::CatalogNumber].Value, c.number);
            EXPECT_EQ(FieldTable[4].Value, "a ''quoted'' date");
            EXPECT_EQ(WaitForm->UpperLabel->text(), "");
        }
    }
    // Every expected message appeared, and no other box.
    EXPECT_TRUE(recorder->allExpectedShown());
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(EntryCommandsTest, AbortStopsWatchingWithoutTakingTheFields)
{
    Start();
    // Set as if watching in continuous mode, so Abort's undoing of both shows.
    Form1->ContinueCheckBox->setChecked(true);
    Form1->WatchButton->setText("Stop Watching");
    FieldTable[2].Value = "before";
    EntryOf(2).setText("typed");
    EntryOf(Field::CatalogNumber).setText("QZX0000123");
    ModalWatcher watcher([] { PhotoForm->AbortButton->click(); });
    EXPECT_EQ(RunModal(*PhotoForm), TPhotoForm::AbortResult);
    EXPECT_EQ(LogCount("Process aborted by user"), 1);
    EXPECT_TRUE(Form1->AbortCheckBox->isChecked());
    EXPECT_FALSE(Form1->ContinueCheckBox->isChecked());
    EXPECT_EQ(Form1->WatchButton->text(), "Watch");  // StopWatching ran
    // Abort leaves FieldTable as it was, ignoring the typed text.
    EXPECT_EQ(FieldTable[2].Value, "before");
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

bool IsRed(const QImage& image, int x, int y)
{
    // Only an exact pure red pixel counts.
    return image.pixelColor(x, y) == QColor(Qt::red);
}

TEST_F(EntryCommandsTest, TheFoundLineIsDrawnOverTheFoundRegionOnly)
{
    Start();
    // Twice the view's size both ways: positions halve.
    ScanBitmap.Width = 1378;
    ScanBitmap.Height = 1066;
    // A uniform grey picture, so every red pixel comes from the line.
    ScanBitmap.Pixels.assign(static_cast<std::size_t>(1378) * 1066, 200);
    DrawIntoImage1(ViewOf(ScanBitmap));

    ScanVertical = false;
    // Row 401 halves to 200, and the two-pixel line covers rows 200 and 201.
    GlobalY = 401;
    FoundRegionStart = 201;
    FoundRegionEnd = 600;
    // 255 is red in 0x00BBGGRR, the colour whose line is clipped to the found region.
    DrawScanLine(255);
    const QImage& row = PhotoForm->Image1->picture();
    EXPECT_TRUE(IsRed(row, 100, 200));   // from trunc(201 / 2)
    EXPECT_TRUE(IsRed(row, 299, 201));   // up to, not including, 600 / 2
    EXPECT_FALSE(IsRed(row, 300, 200));
    EXPECT_FALSE(IsRed(row, 99, 200));
    EXPECT_FALSE(IsRed(row, 150, 199));
    EXPECT_FALSE(IsRed(row, 150, 202));  // two pixels thick

    DrawIntoImage1(ViewOf(ScanBitmap));
    ScanVertical = true;
    // Column 1000 halves to 500, so the line covers columns 500 and 501.
    GlobalY = 1000;
    FoundRegionStart = 0;
    FoundRegionEnd = 5000;  // beyond the picture: the band ends at the view's edge
    DrawScanLine(255);
    const QImage& column = PhotoForm->Image1->picture();
    EXPECT_TRUE(IsRed(column, 500, 0));
    // 1066 / 2 gives a view 533 rows high, so 532 is its last row.
    EXPECT_TRUE(IsRed(column, 501, 532));
    EXPECT_FALSE(IsRed(column, 499, 100));
    EXPECT_FALSE(IsRed(column, 502, 100));

    // Another colour draws the whole line, unclipped.
    DrawIntoImage1(ViewOf(ScanBitmap));
    ScanVertical = false;
    GlobalY = 401;
    DrawScanLine(0xFF0000);  // blue in 0x00BBGGRR
    EXPECT_EQ(PhotoForm->Image1->picture().pixelColor(0, 200), QColor(Qt::blue));
    // The view is 1378 / 2 = 689 wide, so blue reaching column 688 means the whole row.
    EXPECT_EQ(PhotoForm->Image1->picture().pixelColor(688, 201), QColor(Qt::blue));
}

TEST_F(EntryCommandsTest, DoubleClickEnlargesTheQuarterAroundThePointerAndFullSizeUndoesIt)
{
    Start();
    const std::uint8_t quarters[4] = {10, 80, 160, 240};  // top left, top right, bottom left, bottom right
    ScanBitmap.Width = 800;
    ScanBitmap.Height = 600;
    ScanBitmap.Pixels = QuarterPicture(800, 600, quarters);
    // The display copy is what zoom changes; the scan itself must stay as it was.
    DisplayBitmap = ScanBitmap;
    DrawIntoImage1(ViewOf(ScanBitmap));
    PhotoForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PhotoForm));

    struct Case {
        const char* name;
        QPoint at;
        std::uint8_t topLeft, bottomRight;
    };
    // The view's bottom-right pixel is (688, 532), and (344, 266) is its middle. A zoom there
    // takes the centred quarter, whose corners lie in the top left and bottom right quarters.
    const Case cases[] = {
        {"top left", QPoint(1, 1), 10, 10},  // (0, 0) would mean the middle to QTest
        {"bottom right", QPoint(688, 532), 240, 240},
        {"middle", QPoint(344, 266), 10, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Full Size restores the whole scan and hides itself, so each double-click zooms from the
        // full picture.
        PhotoForm->FullSizeButtonClick();
        EXPECT_TRUE(PhotoForm->FullSizeButton->isHidden());
        EXPECT_EQ(DisplayBitmap.Pixels, ScanBitmap.Pixels);
        QTest::mouseDClick(PhotoForm->Image1, Qt::LeftButton, {}, c.at);
        // The zoomed quarter is scaled back up to the picture's full width.
        EXPECT_EQ(DisplayBitmap.Width, 800);
        EXPECT_EQ(DisplayBitmap.row(0)[0], c.topLeft);
        EXPECT_EQ(DisplayBitmap.row(599)[799], c.bottomRight);
        EXPECT_FALSE(PhotoForm->FullSizeButton->isHidden());
        const QImage& view = PhotoForm->Image1->picture();
        // Pixels near the view's corners keep the quarter's grey level.
        EXPECT_EQ(qGray(view.pixel(2, 2)), c.topLeft);
        EXPECT_EQ(qGray(view.pixel(686, 530)), c.bottomRight);
    }
    // The middle quarter holds all four, each now a quarter of the picture.
    EXPECT_EQ(DisplayBitmap.row(0)[799], 80);
    EXPECT_EQ(DisplayBitmap.row(599)[0], 160);
    EXPECT_EQ(ScanBitmap.Pixels, QuarterPicture(800, 600, quarters));  // the scan's picture is never zoomed
}

}  // namespace
