// A photo through load, scan and hand-off with the real engine: a zint Code 39 label.
#include <QCheckBox>
#include <QLineEdit>
#include "FieldTable.h"
#include "Globals.h"
#include "ImageView.h"
#include "LabelPhoto.h"
#include "PhotoLoad.h"
#include "Misc.h"
#include "PhotoTestSupport.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"

namespace {

constexpr int ZintCode39 = 8;

class ScanPhotoTest : public PhotoWindowTest {
protected:
    void SetUp() override
    {
        PhotoWindowTest::SetUp();
        Start();
        Form1->CodeRadio->setItemIndex(0);      // Code 39
        Form1->RotationRadio->setItemIndex(0);  // Horizontal: the label stands upright
        Form1->WatchModeRadio->setItemIndex(0); // Rename and Move
        Form1->ContinueCheckBox->setChecked(true);
    }

    // A 2000 x 1500 page, with the label or without it.
    void WritePhoto(const std::string& name, const std::string& label)
    {
        LabelPhotoSpec spec;
        spec.PageWidth = 2000;
        spec.PageHeight = 1500;
        spec.LabelCentreX = 1000;
        spec.LabelCentreY = 700;
        spec.ModulePixels = 3;
        spec.SkewDegrees = 1.5;
        const std::vector<bool> modules =
            label.empty() ? std::vector<bool>{} : WidenCode39(ZintModules(ZintCode39, label), 3);
        const LabelPhoto photo = RenderLabelPhoto(modules, spec);
        WriteFileBytes(program.file(name), EncodeJpeg(photo.Pixels, photo.Width, photo.Height, {true, false, 95}));
    }
};

int RedPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) red += image.pixelColor(x, y) == QColor(Qt::red);
    return red;
}

TEST_F(ScanPhotoTest, ALabelReadInRenameAndMoveGoesOnWithoutTheWindow)
{
    WritePhoto("IMG_0001.jpg", "QZX0012345");
    ModalWatcher watcher;
    LoadAndScanPhoto(ProgramPhotoHost(), "IMG_0001.jpg");
    EXPECT_EQ(watcher.showings, 0);
    EXPECT_TRUE(BarcodeFound);
    EXPECT_EQ(FieldTable[Field::CatalogNumber].Value, "QZX0012345");
    EXPECT_EQ(EntryOf(Field::CatalogNumber).text(), "QZX0012345");
    EXPECT_NE(KnownY, 0);
    EXPECT_EQ(LogCount("Found barcode QZX0012345"), 1);
    EXPECT_EQ(LogCount("Mark Location: AOSR -- QZX0012345"), 1);
    // The band over the label, two pixels thick, shorter than the view is wide.
    const int red = RedPixels(PhotoForm->Image1->picture());
    EXPECT_GT(red, 2 * 40);
    EXPECT_LT(red, 2 * 689);
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(ScanPhotoTest, APageWithoutALabelShowsTheWindowWithFieldZeroEmpty)
{
    WritePhoto("IMG_0002.jpg", "QZX0012345");
    LoadAndScanPhoto(ProgramPhotoHost(), "IMG_0002.jpg");
    ASSERT_EQ(FieldTable[Field::CatalogNumber].Value, "QZX0012345");

    WritePhoto("IMG_0003.jpg", "");
    std::string shownNumber = "?";
    ModalWatcher watcher([&] { shownNumber = EntryOf(Field::CatalogNumber).text().toStdString(); });
    LoadAndScanPhoto(ProgramPhotoHost(), "IMG_0003.jpg");
    EXPECT_EQ(watcher.showings, 1);
    EXPECT_EQ(shownNumber, "");
    EXPECT_FALSE(BarcodeFound);
    EXPECT_EQ(FieldTable[Field::CatalogNumber].Value, "");
    EXPECT_EQ(LogCount("PhotoForm ShowModal 1"), 1);
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

// Stop Watching before a chosen scan line, or already during the load: the scan ends there and
// hands nothing off - no window, no hand-off mark, no fallback to the other orientation.
TEST_F(ScanPhotoTest, AScanCutShortByStopHandsNothingOff)
{
    WritePhoto("IMG_0004.jpg", "");  // no label: a whole scan would end in the window
    struct Case {
        int orientation;  // 0 Horizontal, 2 Both
        int stopBeforeLine;  // 0: the run flag is off when the photo has loaded
    };
    const Case cases[] = {{0, 1}, {0, 7}, {2, 3}, {0, 0}};
    ModalWatcher watcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.stopBeforeLine));
        const int linesBefore = static_cast<int>(LogLines().size());
        Form1->RotationRadio->setItemIndex(c.orientation);
        Form1->ContinueCheckBox->setChecked(c.stopBeforeLine > 0);
        PhotoScanTestHooks::BeforeLine([&](int n) {
            if (n == c.stopBeforeLine) Form1->ContinueCheckBox->setChecked(false);
        });
        EXPECT_EQ(LoadAndScanPhoto(ProgramPhotoHost(), "IMG_0004.jpg"), PhotoOutcome::Stopped);
        PhotoScanTestHooks::BeforeLine({});

        const std::vector<std::string> lines = LogLines();
        int linesLogged = 0;
        for (auto line = lines.begin() + linesBefore; line != lines.end(); ++line) {
            linesLogged += line->find("Normal GlobalY = ") != std::string::npos;
            EXPECT_EQ(line->find("AOSR"), std::string::npos) << *line;
            EXPECT_EQ(line->find("ShowModal"), std::string::npos) << *line;
            EXPECT_EQ(line->find("Not found horizontal"), std::string::npos) << *line;
        }
        EXPECT_EQ(linesLogged, c.stopBeforeLine);  // each line is logged before the run flag is asked
        EXPECT_EQ(watcher.showings, 0);
        EXPECT_EQ(FieldTable[Field::CatalogNumber].Value, "");
    }
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

}  // namespace

