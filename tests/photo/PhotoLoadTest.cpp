// Loading a photo of the watched folder: tries, messages, the run flag, the two bitmaps, and
// what a photo that cannot be loaded leaves in field 0.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QLabel>
#include "AddressSpaceLimit.h"
#include "FieldTable.h"
#include "Globals.h"
#include "GreyJpegLoader.h"
#include "PhotoLoad.h"
#include "PhotoTestSupport.h"
#include "ProcessPhoto.h"
#include "Renamer.h"
#include "TestJpeg.h"

namespace {

class PhotoLoadTest : public PhotoWindowTest {
protected:
    void SetUp() override
    {
        PhotoWindowTest::SetUp();
        Start();
        Form1->ContinueCheckBox->setChecked(true);
        recorder->sleeps.clear();
    }
    void TearDown() override
    {
        PhotoLoadTestHooks::AfterDecode({});
        GreyJpegTestHooks::SpareMemory(0);
        GreyJpegTestHooks::CountScansFirst(true);
        PhotoWindowTest::TearDown();
    }

    std::string Path(const std::string& name) const { return program.folder() + name; }

    // A first photo, so there is a previous picture that a failure must leave alone.
    void LoadFirstPhoto()
    {
        WriteFileBytes(Path("first.jpg"), EncodeJpeg(std::vector<std::uint8_t>(160 * 120, 77), 160, 120));
        ASSERT_EQ(LoadPhoto(ProgramPhotoHost(), "first.jpg"), PhotoOutcome::Loaded);
        recorder->sleeps.clear();
    }

    int ErrorLines(const std::string& name) const
    {
        int count = 0;
        for (int n = 0; n < 10; ++n) count += LogCount("Error loading " + program.folder() + name + ", try " + std::to_string(n));
        return count;
    }
};

std::vector<std::uint8_t> GreyPattern(int width, int height)
{
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grey[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((x * 3 + y) & 0xFF);
    return grey;
}

// A file as a writer leaves it when done: its last change a minute back.
std::string PictureBytes(int width, int height)
{
    return EncodeJpeg(GreyPattern(width, height), width, height);
}

TEST_F(PhotoLoadTest, AValidPhotoFillsBothBitmapsAtTheFirstTry)
{
    WriteFileBytes(Path("a.jpg"), PictureBytes(300, 200));
    EXPECT_EQ(LoadPhoto(ProgramPhotoHost(), "a.jpg"), PhotoOutcome::Loaded);
    EXPECT_EQ(ScanBitmap.Width, 300);
    EXPECT_EQ(ScanBitmap.Height, 200);
    EXPECT_EQ(DisplayBitmap.Pixels, ScanBitmap.Pixels);
    EXPECT_EQ(DisplayBitmap.Width, 300);
    EXPECT_EQ(CurrentImageName, "a.jpg");
    EXPECT_EQ(PhotoForm->ImageNameLabel->text(), "a.jpg");
    EXPECT_TRUE(recorder->sleeps.empty());
    for (const char* mark : {"POI1 - a.jpg", "POI1.1", "POI1.2", "POI2", "POI3", "POI3.5"})
        EXPECT_EQ(LogCount(std::string("Mark Location: ") + mark), 1) << mark;
    EXPECT_TRUE(Form1->ContinueCheckBox->isChecked());
}

TEST_F(PhotoLoadTest, AFileThatAppearsAfterTheSecondTryLoadsAtTheThird)
{
    int sleeps = 0;
    recorder->onSleep = [&](int) {
        if (++sleeps == 2) WriteFileBytes(Path("late.jpg"), PictureBytes(200, 150));
    };
    EXPECT_EQ(LoadPhoto(ProgramPhotoHost(), "late.jpg"), PhotoOutcome::Loaded);
    EXPECT_EQ(recorder->sleeps, (std::vector<int>{100, 100}));
    EXPECT_EQ(LogCount("Error loading " + Path("late.jpg") + ", try 0"), 1);
    EXPECT_EQ(LogCount("Error loading " + Path("late.jpg") + ", try 1"), 1);
    EXPECT_EQ(ErrorLines("late.jpg"), 2);
    EXPECT_EQ(LogCount("Mark Location: POI1.1"), 3);
    EXPECT_GE(recorder->pumps, 2);
    EXPECT_EQ(ScanBitmap.Width, 200);
}

// A writer adds to the file while it is read: that try fails, the next reads it whole.
TEST_F(PhotoLoadTest, AFileThatChangesWhileItIsReadIsTriedAgain)
{
    const std::string whole = PictureBytes(200, 150);
    WriteFileBytes(Path("grow.jpg"), whole);
    int decodes = 0;
    PhotoLoadTestHooks::AfterDecode([&] {
        if (++decodes == 1) {
            std::ofstream more(Path("grow.jpg"), std::ios::binary | std::ios::app);
            more << "appended by the camera";
        }
    });
    EXPECT_EQ(LoadPhoto(ProgramPhotoHost(), "grow.jpg"), PhotoOutcome::Loaded);
    EXPECT_EQ(decodes, 2);
    EXPECT_EQ(ErrorLines("grow.jpg"), 1);
}

// A file cut short (a camera still writing it on Linux, where nothing locks it) is tried again:
// also one too short for its picture, which the loader does not decode at all.
TEST_F(PhotoLoadTest, ATruncatedFileIsTriedAgainUntilItIsWhole)
{
    struct Case {
        const char* name;
        int width, height;
        std::size_t (*cut)(std::size_t whole);
    };
    const Case cases[] = {
        {"cut.jpg", 400, 300, [](std::size_t whole) { return whole * 2 / 3; }},
        {"header.jpg", 2000, 1500, [](std::size_t) { return std::size_t{1000}; }},  // fewer bits than blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = PictureBytes(c.width, c.height);
        WriteFileBytes(Path(c.name), whole.substr(0, c.cut(whole.size())));
        int sleeps = 0;
        recorder->onSleep = [&](int) {
            if (++sleeps == 3) WriteFileBytes(Path(c.name), whole);
        };
        EXPECT_EQ(LoadPhoto(ProgramPhotoHost(), c.name), PhotoOutcome::Loaded);
        EXPECT_EQ(ErrorLines(c.name), 3);
        EXPECT_EQ(ScanBitmap.Width, c.width);
    }
}

// A file that no try loads is still arriving while it changes, has gone or is held open for
// writing (or was written just now): left for a later pass without a word. One that holds
// still is reported. Either way watching goes on and the pictures stay as they were.
TEST_F(PhotoLoadTest, APhotoThatNeverLoadsIsReportedOnlyWhenItHoldsStill)
{
    enum class Writer { None, Settled, Fresh, HoldsOpen, Appends };
    struct Case {
        const char* name;
        std::string bytes;
        Writer writer;  // None: no file at all
        PhotoOutcome outcome;
        int errorLines;
        std::string message;  // "": none; "Error loading file": that and the path, then `reason`
        std::string reason;
    };
    const std::string whole = PictureBytes(400, 300);
    const std::string half = whole.substr(0, whole.size() / 2);
    const Case cases[] = {
        {"missing.jpg", "", Writer::None, PhotoOutcome::NotReady, 10, "", ""},
        {"cut.jpg", half, Writer::Settled, PhotoOutcome::Unreadable, 10, "Error loading file",
         "Premature end of JPEG file"},
        {"fresh.jpg", half, Writer::Fresh, PhotoOutcome::NotReady, 10, "", ""},
        {"paused.jpg", half, Writer::HoldsOpen, PhotoOutcome::NotReady, 10, "", ""},
        {"growing.jpg", half, Writer::Appends, PhotoOutcome::NotReady, 10, "", ""},
        {"empty.jpg", std::string(), Writer::Settled, PhotoOutcome::Unreadable, 10, "Error loading file",
         "The file is empty"},
        {"notes.jpg", "These are field notes, not a photo.\r\n", Writer::Settled, PhotoOutcome::Unreadable, 0,
         "Unable to open image notes.jpg.  Is it a valid image?", ""},
        {"typing.jpg", "These are field notes", Writer::HoldsOpen, PhotoOutcome::NotReady, 0, "", ""},
    };
    LoadFirstPhoto();
    const std::vector<std::uint8_t> firstPicture = ScanBitmap.Pixels;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        if (c.writer != Writer::None) WriteFileBytes(path, c.bytes);
        if (c.writer != Writer::None && c.writer != Writer::Fresh) SettleFile(path);
        const int writer = c.writer == Writer::HoldsOpen ? ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
        PhotoLoadTestHooks::AfterDecode([&] {
            if (c.writer == Writer::Appends) {
                std::ofstream more(path, std::ios::binary | std::ios::app);
                more << "x";
            }
        });
        const auto shownBefore = recorder->shown.size();
        recorder->sleeps.clear();
        if (c.message == "Error loading file") recorder->expectMessage();
        else if (!c.message.empty()) recorder->expectMessage(c.message);

        EXPECT_EQ(LoadPhoto(ProgramPhotoHost(), c.name), c.outcome);

        if (writer >= 0) ::close(writer);
        if (c.message.empty()) {
            EXPECT_EQ(recorder->shown.size(), shownBefore);
            EXPECT_EQ(LogCount(std::string(c.name) + ": still being written, left for a later pass"), 1);
        } else if (c.message == "Error loading file") {
            ASSERT_EQ(recorder->shown.size(), shownBefore + 1);
            const std::string shown = recorder->shown.back().text;
            EXPECT_EQ(shown.rfind("Error loading file " + path + ": ", 0), 0u) << shown;
            EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
            EXPECT_EQ(LogCount("Mark Location: " + shown), 1);
            EXPECT_EQ(PhotoForm->ImageNameLabel->text(), "first.jpg");
        } else {
            EXPECT_EQ(LogCount(std::string(c.name) + ": Unable to open image."), 1);
            EXPECT_EQ(PhotoForm->ImageNameLabel->text(), c.name);
        }
        EXPECT_EQ(ErrorLines(c.name), c.errorLines);
        EXPECT_EQ(recorder->sleeps, std::vector<int>(static_cast<std::size_t>(c.errorLines), 100));
        EXPECT_TRUE(Form1->ContinueCheckBox->isChecked());
        EXPECT_EQ(CurrentImageName, c.name);
        EXPECT_EQ(ScanBitmap.Pixels, firstPicture);
        EXPECT_EQ(DisplayBitmap.Pixels, firstPicture);
    }
    EXPECT_FALSE(recorder->unexpectedBoxes());
    EXPECT_TRUE(recorder->allExpectedShown());
}

// A small progressive file that claims an 8000 x 8000 picture in full colour resolution would
// make libjpeg keep 384 MB of coefficients before the first scan is read.
std::string HostileProgressiveJpeg()
{
    JpegSpec spec;
    spec.progressive = true;
    spec.fullColourResolution = true;
    std::string bytes = EncodeJpeg(std::vector<std::uint8_t>(64 * 64, 128), 64, 64, spec);
    ClaimProgressiveSize(bytes, 8000);
    // Comments enough for a bit per block: a shorter file would count as cut short.
    const std::string comment = std::string("\xFF\xFE\xFF\xFF", 4) + std::string(65533, ' ');
    return bytes.substr(0, 2) + comment + comment + bytes.substr(2);
}

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The hostile file's 130 KB cannot pay for the work of its picture; a valid progressive 4:4:4
// photo needs 12 MB, more than a computer with only 8 MB to spare can give. Both are refused before
// the memory is taken, as photos that cannot be opened, and watching goes on.
TEST_F(PhotoLoadTest, AHostileProgressiveFileIsRefusedBeforeItTakesTheMemory)
{
    JpegSpec fullColour;
    fullColour.progressive = true;
    fullColour.fullColourResolution = true;
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t spareMemory;  // 0: the machine's
        std::string reason;
    };
    const std::string hostile = HostileProgressiveJpeg();
    const Case cases[] = {
        {"hostile.jpg", hostile, 0, "Picture needs too much decoding for its " + std::to_string(hostile.size()) + " bytes"},
        // 9 MB of coefficients, 1.5 MB of grey picture and libjpeg's own
        {"large.jpg", EncodeJpeg(GreyPattern(1500, 1000), 1500, 1000, fullColour), 8 << 20,
         "Picture needs too much memory to load: 12 MB, with 8 MB to spare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GreyJpegTestHooks::SpareMemory(c.spareMemory);
        WriteFileBytes(Path(c.name), c.bytes);
        SettleFile(Path(c.name));
        recorder->expectMessage(std::string("Unable to open image ") + c.name + ".  Is it a valid image?");
        EXPECT_EQ(LoadPhoto(ProgramPhotoHost(), c.name), PhotoOutcome::Unreadable);
        EXPECT_EQ(LogCount(c.name + std::string(": ") + c.reason), 1);
        EXPECT_TRUE(Form1->ContinueCheckBox->isChecked());
        EXPECT_LT(PeakMegabytes(), 250);
    }
    EXPECT_TRUE(recorder->allExpectedShown());
}

// A stray byte after the start marker, which libjpeg passes over with a warning before it reads
// the header.
std::string WithStrayByte(const std::string& jpeg)
{
    return jpeg.substr(0, 2) + std::string(1, '\0') + jpeg.substr(2);
}

// A grey file of `scans` scans (1: baseline) of a 64 x 64 picture, arithmetic-coded or not.
std::string GreyScans(int scans, bool arithmetic)
{
    JpegEncoding encoding;
    encoding.components = 1;
    encoding.scans = scans > 1 ? scans : 0;
    encoding.arithmetic = arithmetic;
    return EncodeJpegPixels(GreyPattern(64, 64), 64, 64, encoding);
}

std::string ClaimingSize(std::string jpeg, int width, int height)
{
    ClaimSize(jpeg, width, height);
    return jpeg;
}

// What a bound refuses is refused again at every try, whatever libjpeg warned about before: the
// file is read once and reported as a photo that cannot be opened, also when the refusal comes
// in the middle of the decode.
TEST_F(PhotoLoadTest, APhotoRefusedAfterAWarningIsReadOnce)
{
    JpegSpec fullColour;
    fullColour.progressive = true;
    fullColour.fullColourResolution = true;
    const std::string tiny = WithStrayByte(ClaimingSize(GreyScans(1, true), 16384, 16384));
    struct Case {
        const char* name;
        std::string bytes;
        bool countScansFirst;
        std::int64_t spareMemory;  // 0: the machine's
        std::string reason;
    };
    const Case cases[] = {
        {"scans.jpg", WithStrayByte(GreyScans(442, false)), true, 0,
         "Picture needs too many scans to load: more than 100"},
        {"scans-read.jpg", WithStrayByte(GreyScans(442, false)), false, 0,
         "Picture needs too many scans to load: more than 100"},
        {"work.jpg", tiny, true, 0, "Picture needs too much decoding for its " + std::to_string(tiny.size()) + " bytes"},
        {"memory.jpg", WithStrayByte(EncodeJpeg(GreyPattern(1500, 1000), 1500, 1000, fullColour)), true, 8 << 20,
         "Picture needs too much memory to load: 12 MB, with 8 MB to spare"},
        {"large.jpg", WithStrayByte(ClaimingSize(GreyScans(1, false), 65000, 65000)), true, 0,
         "Picture too large to load"},
    };
    LoadFirstPhoto();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Path(c.name), c.bytes);
        SettleFile(Path(c.name));
        GreyJpegTestHooks::CountScansFirst(c.countScansFirst);
        GreyJpegTestHooks::SpareMemory(c.spareMemory);
        int decodes = 0;
        PhotoLoadTestHooks::AfterDecode([&] { ++decodes; });
        recorder->sleeps.clear();
        recorder->expectMessage(std::string("Unable to open image ") + c.name + ".  Is it a valid image?");
        EXPECT_EQ(LoadPhoto(ProgramPhotoHost(), c.name), PhotoOutcome::Unreadable);
        EXPECT_EQ(decodes, 1);
        EXPECT_EQ(ErrorLines(c.name), 0);
        EXPECT_TRUE(recorder->sleeps.empty());
        EXPECT_EQ(LogCount(c.name + std::string(": ") + c.reason), 1);
        EXPECT_TRUE(Form1->ContinueCheckBox->isChecked());
    }
    EXPECT_TRUE(recorder->allExpectedShown());
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

// Memory that cannot be had after all (`ulimit -v`, strict overcommit: the spare memory here is
// told to be plenty) ends neither the program nor the watching: the photo is reported once as one
// that cannot be opened, and the next photo loads, under the same limit.
TEST_F(PhotoLoadTest, APhotoWhoseMemoryCannotBeHadIsReportedAndTheNextLoads)
{
    if (!AddressSpaceLimit::Usable()) GTEST_SKIP() << "AddressSanitizer ends the process when memory runs out";
    JpegSpec grey;
    grey.colour = false;
    LoadFirstPhoto();
    WriteFileBytes(Path("big.jpg"), EncodeJpeg(std::vector<std::uint8_t>(8000 * 6000, 190), 8000, 6000, grey));
    SettleFile(Path("big.jpg"));
    WriteFileBytes(Path("next.jpg"), PictureBytes(300, 200));
    SettleFile(Path("next.jpg"));
    GreyJpegTestHooks::SpareMemory(std::int64_t{1} << 40);
    int decodes = 0;
    PhotoLoadTestHooks::AfterDecode([&] { ++decodes; });
    recorder->expectMessage("Unable to open image big.jpg.  Is it a valid image?");
    {
        const AddressSpaceLimit limit(24 << 20);  // the 48 MB picture cannot be had
        EXPECT_EQ(LoadPhoto(ProgramPhotoHost(), "big.jpg"), PhotoOutcome::Unreadable);
        EXPECT_EQ(decodes, 1);
        EXPECT_EQ(LogCount("big.jpg: Picture needs too much memory to load"), 1);
        EXPECT_EQ(PhotoForm->ImageNameLabel->text(), "big.jpg");
        EXPECT_EQ(ScanBitmap.Width, 160);  // the previous photo's
        EXPECT_EQ(LoadPhoto(ProgramPhotoHost(), "next.jpg"), PhotoOutcome::Loaded);
    }
    EXPECT_EQ(ScanBitmap.Width, 300);
    EXPECT_EQ(PhotoForm->ImageNameLabel->text(), "next.jpg");
    EXPECT_TRUE(Form1->ContinueCheckBox->isChecked());
    EXPECT_TRUE(recorder->allExpectedShown());
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

// Field 0 is emptied before the load: a photo that is not scanned is never renamed after the
// specimen before it, and no window is shown for it.
TEST_F(PhotoLoadTest, APhotoThatIsNotScannedLeavesFieldZeroEmpty)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"notes.jpg", "not a photo", "Unable to open image notes.jpg.  Is it a valid image?"},
        {"tiny.jpg", PictureBytes(90, 100), ""},  // loads, too small to scan
    };
    ModalWatcher watcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Path(c.name), c.bytes);
        SettleFile(Path(c.name));
        Form1->ContinueCheckBox->setChecked(true);
        FieldTable[Field::CatalogNumber].Value = "QZX0000001";
        EntryOf(Field::CatalogNumber).setText("QZX0000001");
        BarcodeFound = true;
        if (*c.message) recorder->expectMessage(c.message);
        LoadAndScanPhoto(ProgramPhotoHost(), c.name);
        EXPECT_EQ(FieldTable[Field::CatalogNumber].Value, "");
        EXPECT_EQ(EntryOf(Field::CatalogNumber).text(), "");
        EXPECT_FALSE(BarcodeFound);
        EXPECT_EQ(watcher.showings, 0);
        EXPECT_TRUE(Form1->ContinueCheckBox->isChecked());  // watching goes on
        EXPECT_EQ(LogCount("Mark Location: AOSR -- QZX0000001"), 0);
    }
    EXPECT_EQ(ScanBitmap.Width, 90);  // the tiny photo did load
    EXPECT_TRUE(recorder->allExpectedShown());
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

}  // namespace
