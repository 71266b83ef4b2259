// The grey JPEG loader against djpeg's own grey decode, and its handling of damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "AddressSpaceLimit.h"
#include "GreyJpegLoader.h"
#include "TestJpeg.h"

namespace {

// Encodes a test picture; colour pictures get a pattern that differs per channel, so a loader
// that averaged channels instead of taking the luminance would show it.
std::vector<std::uint8_t> EncodeJpeg(int width, int height, const JpegEncoding& encoding) {
    const int components = encoding.components;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * width * components];
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = row + static_cast<std::size_t>(x) * components;
            if (components == 3) {
                pixel[0] = static_cast<std::uint8_t>((x * 7) & 255);
                pixel[1] = static_cast<std::uint8_t>((y * 5) & 255);
                pixel[2] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) * 255);
            } else {
                pixel[0] = static_cast<std::uint8_t>(((x / 5) % 2) ? 20 : 230);
            }
        }
    }
    const std::string bytes = EncodeJpegPixels(pixels, width, height, encoding);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> EncodeJpeg(int width, int height, bool colour, int quality = 90) {
    JpegEncoding encoding;
    encoding.components = colour ? 3 : 1;
    encoding.quality = quality;
    return EncodeJpeg(width, height, encoding);
}

std::string TempPath(const std::string& name) {
    return std::string(::testing::TempDir()) + "greyjpeg_" + std::to_string(::getpid()) + "_" + name;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// djpeg's grey output (binary PGM) with the same accurate integer DCT. djpeg ends with status 2
// after warnings, which a damaged file may give.
std::vector<std::uint8_t> DjpegGrey(const std::string& jpegPath, int& width, int& height, bool warnings = false) {
    const std::string pgm = jpegPath + ".pgm";
    const std::string command = "djpeg -grayscale -dct int -pnm -outfile '" + pgm + "' '" + jpegPath + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || (warnings && WEXITSTATUS(status) == 2))) << status;
    std::ifstream in(pgm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    EXPECT_EQ(magic, "P5");
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    std::remove(pgm.c_str());
    return pixels;
}

// The picture decoded from `bytes` is djpeg's grey of the same bytes, pixel for pixel.
void ExpectDjpegPicture(const std::string& bytes, const GreyBitmap& bitmap, bool warnings) {
    const std::string path = TempPath("decoded.jpg");
    WriteBytes(path, {bytes.begin(), bytes.end()});
    int width = 0, height = 0;
    EXPECT_EQ(bitmap.Pixels, DjpegGrey(path, width, height, warnings));
    EXPECT_EQ(bitmap.Width, width);
    std::remove(path.c_str());
}

struct MatchCase {
    const char* Name;
    int Width, Height;
    JpegEncoding Encoding;
};

JpegEncoding Encoding(int components, bool progressive, bool fullColour = false, int quality = 85) {
    JpegEncoding encoding;
    encoding.components = components;
    encoding.progressive = progressive;
    encoding.fullColourResolution = fullColour;
    encoding.quality = quality;
    return encoding;
}

JpegEncoding WithRestarts(JpegEncoding encoding) {
    encoding.restartRows = 1;
    return encoding;
}

JpegEncoding Arithmetic(JpegEncoding encoding) {
    encoding.arithmetic = true;
    return encoding;
}

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.Name; }

class GreyJpegMatchesDjpeg : public ::testing::TestWithParam<MatchCase> {};

TEST_P(GreyJpegMatchesDjpeg, FileAndMemoryDecodeGiveDjpegsPixels) {
    const MatchCase& c = GetParam();
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(c.Width, c.Height, c.Encoding);
    const std::string path = TempPath(std::string(c.Name) + ".jpg");
    WriteBytes(path, jpeg);
    int width = 0, height = 0;
    const std::vector<std::uint8_t> expected = DjpegGrey(path, width, height);

    GreyBitmap fromFile;
    const GreyJpegReport fileReport = LoadGreyJpeg(path, fromFile);
    EXPECT_TRUE(fileReport.clean()) << fileReport.Message;
    EXPECT_EQ(fromFile.Width, width);
    EXPECT_EQ(fromFile.Height, height);
    EXPECT_EQ(fromFile.Pixels, expected);

    GreyBitmap fromMemory;
    EXPECT_TRUE(DecodeGreyJpeg(jpeg.data(), jpeg.size(), fromMemory).clean());
    EXPECT_EQ(fromMemory.Pixels, expected);
    std::remove(path.c_str());
}

// Every kind of file a camera or an editor writes. A progressive 4:4:4 file keeps 6 bytes a pixel
// of coefficients until its last scan: the 35 MP one needs 210 MB, which a guard of 4 bytes a pixel
// refused.
INSTANTIATE_TEST_SUITE_P(
    Pictures, GreyJpegMatchesDjpeg,
    ::testing::Values(MatchCase{"colour", 123, 77, Encoding(3, false)},  // odd sizes, subsampled chroma
                      MatchCase{"grey", 64, 40, Encoding(1, false)},
                      MatchCase{"tall_colour", 17, 301, Encoding(3, false)},
                      MatchCase{"progressive_444_35mp", 7000, 5000, Encoding(3, true, true, 92)},
                      MatchCase{"progressive_420", 1201, 803, Encoding(3, true)},
                      MatchCase{"baseline_444", 999, 601, Encoding(3, false, true)},
                      MatchCase{"progressive_grey", 641, 479, Encoding(1, true)},
                      MatchCase{"restart_markers", 803, 601, WithRestarts(Encoding(3, false))},
                      MatchCase{"progressive_restart_markers", 803, 601, WithRestarts(Encoding(3, true))},
                      MatchCase{"arithmetic", 777, 555, Arithmetic(Encoding(3, false))},
                      MatchCase{"arithmetic_progressive_444", 777, 555, Arithmetic(Encoding(3, true, true))}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(GreyJpegLoader, CutShortFileLoadsWithACountedWarning) {
    std::vector<std::uint8_t> jpeg = EncodeJpeg(200, 160, true);
    jpeg.resize(jpeg.size() / 2);  // as a photo still being copied
    const std::string path = TempPath("cut.jpg");
    WriteBytes(path, jpeg);
    for (bool fromFile : {true, false}) {
        GreyBitmap bitmap;
        const GreyJpegReport report =
            fromFile ? LoadGreyJpeg(path, bitmap) : DecodeGreyJpeg(jpeg.data(), jpeg.size(), bitmap);
        EXPECT_TRUE(report.Loaded);
        EXPECT_GE(report.Warnings, 1);
        EXPECT_FALSE(report.clean());
        EXPECT_NE(report.Message.find("Premature end"), std::string::npos) << report.Message;
        EXPECT_EQ(bitmap.Width, 200);
        EXPECT_EQ(bitmap.Pixels.size(), 200u * 160u);
    }
    std::remove(path.c_str());
}

TEST(GreyJpegLoader, FailuresReportAndLeaveNoOldPicture) {
    const std::vector<std::uint8_t> good = EncodeJpeg(32, 32, false);
    std::vector<std::uint8_t> notJpeg = {'h', 'e', 'l', 'l', 'o'};
    std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 20);
    // A frame header claiming 65000 x 65000 pixels: refused before the picture is allocated.
    std::vector<std::uint8_t> huge = good;
    for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xFD; huge[i + 6] = 0xE8;  // height
            huge[i + 7] = 0xFD; huge[i + 8] = 0xE8;  // width
            break;
        }
    }
    struct Case { const char* Name; std::vector<std::uint8_t> Bytes; const char* MessagePart; };
    const Case cases[] = {
        {"not a jpeg", notJpeg, "Not a JPEG"},
        {"header only", headerOnly, ""},
        {"huge", huge, "too large"},
        {"empty", {}, "Empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GreyBitmap bitmap;
        ASSERT_TRUE(DecodeGreyJpeg(good.data(), good.size(), bitmap).clean());
        const GreyJpegReport report = DecodeGreyJpeg(c.Bytes.data(), c.Bytes.size(), bitmap);
        EXPECT_FALSE(report.Loaded);
        EXPECT_FALSE(report.Message.empty());
        EXPECT_NE(report.Message.find(c.MessagePart), std::string::npos) << report.Message;
        EXPECT_TRUE(bitmap.empty());
        EXPECT_TRUE(bitmap.Pixels.empty());
    }

    GreyBitmap bitmap;
    ASSERT_TRUE(DecodeGreyJpeg(good.data(), good.size(), bitmap).clean());
    const GreyJpegReport missing = LoadGreyJpeg(TempPath("does-not-exist.jpg"), bitmap);
    EXPECT_FALSE(missing.Loaded);
    EXPECT_EQ(missing.Message, std::strerror(ENOENT));
    EXPECT_TRUE(bitmap.empty());
}

// A grey progressive file of `scans` scans whose frame header claims `side` x `side` pixels.
std::vector<std::uint8_t> ProgressiveGrey(int scans, int side) {
    JpegEncoding encoding;
    encoding.components = 1;
    encoding.scans = scans;
    std::vector<std::uint8_t> pixels(64 * 64);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
    std::string bytes = EncodeJpegPixels(pixels, 64, 64, encoding);
    ClaimProgressiveSize(bytes, side);
    return {bytes.begin(), bytes.end()};
}

// Every scan runs over the whole picture the header claims: a few kilobytes of scans claiming
// 16384 x 16384 would cost seconds and most of a gigabyte. Such a file is refused before
// decoding; a file at the bound still decodes like djpeg.
TEST(GreyJpegLoader, ProgressiveFilesWithMoreScansThanTheBoundAreRefused) {
    const std::vector<std::uint8_t> hostile = ProgressiveGrey(400, 16384);
    ASSERT_LT(hostile.size(), 32768u);  // a few kilobytes
    EXPECT_EQ(CountJpegScans(hostile.data(), hostile.size(), 1000), 400);
    const std::string path = TempPath("scans400.jpg");
    WriteBytes(path, hostile);
    GreyBitmap bitmap;
    const GreyJpegReport report = LoadGreyJpeg(path, bitmap);
    EXPECT_TRUE(report.Opened);
    EXPECT_FALSE(report.Loaded);
    EXPECT_EQ(report.Message, "Picture needs too many scans to load: more than 100");
    EXPECT_TRUE(bitmap.empty());
    std::remove(path.c_str());

    struct Case { int Scans; bool Loads; };
    for (const Case& c : {Case{MaxProgressiveScans, true}, Case{MaxProgressiveScans + 1, false}}) {
        SCOPED_TRACE(c.Scans);
        const std::vector<std::uint8_t> jpeg = ProgressiveGrey(c.Scans, 64);
        const std::string at = TempPath("scans.jpg");
        WriteBytes(at, jpeg);
        const GreyJpegReport r = LoadGreyJpeg(at, bitmap);
        EXPECT_EQ(r.Loaded, c.Loads) << r.Message;
        if (c.Loads) {
            int width = 0, height = 0;
            EXPECT_TRUE(r.clean());
            EXPECT_EQ(bitmap.Pixels, DjpegGrey(at, width, height));
        }
        std::remove(at.c_str());
    }
}

// A few kilobytes cannot hold the blocks of a 16384 x 16384 picture: cut short, like a file still
// being written, without decoding the picture the header claims (which took 17 s and 790 MB).
TEST(GreyJpegLoader, AFileTooShortForItsPictureIsCutShortWithoutDecoding) {
    const std::vector<std::uint8_t> jpeg = ProgressiveGrey(MaxProgressiveScans, 16384);
    GreyBitmap bitmap;
    const GreyJpegReport report = DecodeGreyJpeg(jpeg.data(), jpeg.size(), bitmap);
    EXPECT_FALSE(report.Loaded);
    EXPECT_GE(report.Warnings, 1);
    EXPECT_EQ(report.Message, "Premature end of JPEG file: too short for its 16384 x 16384 picture");
    EXPECT_TRUE(bitmap.empty());
}

// The count walks segments by their lengths and skips entropy-coded data up to its marker:
// the stuffed FF 00 bytes of noisy pictures are not markers.
TEST(GreyJpegLoader, ScanCountOfEveryKindOfFile) {
    JpegEncoding baseline;
    JpegEncoding progressive;
    progressive.progressive = true;
    JpegEncoding greyProgressive = progressive;
    greyProgressive.components = 1;
    struct Case { const char* Name; JpegEncoding Encoding; int Scans; };
    for (const Case& c : {Case{"baseline", baseline, 1}, Case{"progressive colour", progressive, 10},
                          Case{"progressive grey", greyProgressive, 6}}) {
        SCOPED_TRACE(c.Name);
        const int components = c.Encoding.components;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(301 * 203 * components));
        // Noise: many FF bytes in the entropy-coded data.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
        const std::string bytes = EncodeJpegPixels(pixels, 301, 203, c.Encoding);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_NE(bytes.find(std::string("\xFF\x00", 2)), std::string::npos);
        EXPECT_EQ(CountJpegScans(data, bytes.size(), 1000), c.Scans);
        EXPECT_EQ(CountJpegScans(data, bytes.size(), 3), std::min(c.Scans, 4));  // stops past the limit

        // Bytes between segments that are no marker: libjpeg passes over them with a warning (a
        // stuffed FF 00 among them too, here followed by bytes that would read as a long length)
        // and reads every scan, so the count goes on past them as well.
        for (const std::string& stray : {std::string(1, '\0'), std::string("\x12\xFF\x00\x7F\xFF", 5)}) {
            const std::string damaged = bytes.substr(0, 2) + stray + bytes.substr(2);
            GreyBitmap bitmap;
            const GreyJpegReport report =
                DecodeGreyJpeg(reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size(), bitmap);
            EXPECT_TRUE(report.Loaded);
            EXPECT_NE(report.Message.find("extraneous bytes"), std::string::npos) << report.Message;
            EXPECT_EQ(CountJpegScans(reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size(), 1000),
                      c.Scans);
        }
    }
}

// The scan hooks of libjpeg see the scans however the bytes around them are laid out: with the
// count before decoding left out, the bound still refuses a file of 442 scans, also with a stray
// byte after the start marker (which libjpeg passes over with a warning), and a file at the bound
// still decodes like djpeg.
TEST(GreyJpegLoader, TheScanBoundHoldsWhereLibjpegReadsTheScans) {
    JpegEncoding encoding;
    encoding.components = 1;
    std::vector<std::uint8_t> pixels(256 * 256);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
    encoding.scans = 442;
    const std::string many = EncodeJpegPixels(pixels, 256, 256, encoding);
    encoding.scans = MaxProgressiveScans;
    const std::string atBound = EncodeJpegPixels(pixels, 256, 256, encoding);
    struct Case { const char* Name; std::string Bytes; bool Loads; };
    const Case cases[] = {
        {"442 scans", many, false},
        {"442 scans, stray byte", many.substr(0, 2) + std::string(1, '\0') + many.substr(2), false},
        {"at the bound", atBound, true},
    };
    for (bool countFirst : {true, false}) {
        GreyJpegTestHooks::CountScansFirst(countFirst);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (countFirst ? ", counted first" : ", counted by libjpeg only"));
            GreyBitmap bitmap;
            const GreyJpegReport report =
                DecodeGreyJpeg(reinterpret_cast<const std::uint8_t*>(c.Bytes.data()), c.Bytes.size(), bitmap);
            EXPECT_EQ(report.Loaded, c.Loads) << report.Message;
            if (c.Loads) {
                EXPECT_TRUE(report.clean());
                ExpectDjpegPicture(c.Bytes, bitmap, false);
            } else {
                EXPECT_EQ(report.Message, "Picture needs too many scans to load: more than 100");
                EXPECT_TRUE(bitmap.empty());
            }
        }
    }
    GreyJpegTestHooks::CountScansFirst(true);
}

// A grey file of `scans` arithmetic-coded scans of a 16 x 16 picture (a few hundred bytes) whose
// frame header claims `width` x `height` pixels.
std::string TinyArithmetic(int scans, int width, int height) {
    JpegEncoding encoding;
    encoding.components = 1;
    encoding.arithmetic = true;
    encoding.scans = scans;  // 0: one scan, baseline
    std::string bytes = EncodeJpegPixels(std::vector<std::uint8_t>(16 * 16, 200), 16, 16, encoding);
    ClaimSize(bytes, width, height);
    return bytes;
}

// Arithmetic coding packs a whole picture in a few hundred bytes, so such files cannot be told cut
// short by their size; they took up to 5 s. A file whose bytes cannot pay for the work of its
// picture and its scans is refused before anything is decoded or allocated (no warning: it is
// refused whole, not cut short); what the free work covers decodes as djpeg decodes it. Without
// the count of scans first, the work is counted where libjpeg reads the scans.
TEST(GreyJpegLoader, ATinyFileClaimingALargePictureIsRefusedOrDecodedLikeDjpeg) {
    struct Case { const char* Name; std::string Bytes; bool CountFirst; bool Loads; };
    const Case cases[] = {
        {"progressive, 2560 x 63327", TinyArithmetic(10, 2560, 63327), true, false},
        {"progressive, 8256 x 4112", TinyArithmetic(10, 8256, 4112), true, true},
        {"progressive, 100 scans, 8256 x 4112", TinyArithmetic(100, 8256, 4112), true, false},
        {"progressive, 100 scans, 8256 x 4112, counted by libjpeg only", TinyArithmetic(100, 8256, 4112), false, false},
        {"baseline, 16384 x 16384", TinyArithmetic(0, 16384, 16384), true, false},
        {"baseline, 4000 x 3000", TinyArithmetic(0, 4000, 3000), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_LT(c.Bytes.size(), 2000u);
        GreyJpegTestHooks::CountScansFirst(c.CountFirst);
        GreyBitmap bitmap;
        const GreyJpegReport report =
            DecodeGreyJpeg(reinterpret_cast<const std::uint8_t*>(c.Bytes.data()), c.Bytes.size(), bitmap);
        GreyJpegTestHooks::CountScansFirst(true);
        EXPECT_EQ(report.Loaded, c.Loads) << report.Message;
        if (c.Loads) {
            ExpectDjpegPicture(c.Bytes, bitmap, true);
            continue;
        }
        EXPECT_EQ(report.Message, "Picture needs too much decoding for its " + std::to_string(c.Bytes.size()) + " bytes");
        EXPECT_TRUE(bitmap.empty());
        if (c.CountFirst) {
            EXPECT_EQ(report.Warnings, 0);
            EXPECT_EQ(bitmap.Pixels.capacity(), 0u);
        }
    }
}

// A decode takes only what the machine can spare, sized from the file: a progressive 4:4:4 file
// keeps 6 bytes a pixel of coefficients, a baseline one decodes row by row, and the part of the
// picture that the bitmap already holds is not taken again. One byte short of its need, a file is
// refused before the memory is taken; with its need, it decodes.
TEST(GreyJpegLoader, AFileDecodesWhenWhatItNeedsFitsTheSpareMemory) {
    const std::vector<std::uint8_t> progressive = EncodeJpeg(640, 480, Encoding(3, true, true));
    const std::vector<std::uint8_t> baseline = EncodeJpeg(640, 480, Encoding(3, false, true));
    const std::int64_t progressiveNeed = GreyJpegMemoryNeed(progressive.data(), progressive.size());
    const std::int64_t baselineNeed = GreyJpegMemoryNeed(baseline.data(), baseline.size());
    EXPECT_EQ(progressiveNeed - baselineNeed, 640 * 480 * 6);
    struct Case { const char* Name; const std::vector<std::uint8_t>* Bytes; std::int64_t Spare; bool Holding; bool Loads; };
    const Case cases[] = {
        {"progressive", &progressive, progressiveNeed, false, true},
        {"progressive, a byte short", &progressive, progressiveNeed - 1, false, false},
        {"progressive into a bitmap that holds such a picture", &progressive, progressiveNeed - 640 * 480, true, true},
        {"baseline", &baseline, baselineNeed, false, true},
        {"baseline, a byte short", &baseline, baselineNeed - 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GreyBitmap bitmap;
        if (c.Holding) bitmap.Pixels.reserve(640 * 480);
        const std::size_t capacity = bitmap.Pixels.capacity();
        GreyJpegTestHooks::SpareMemory(c.Spare);
        const GreyJpegReport report = DecodeGreyJpeg(c.Bytes->data(), c.Bytes->size(), bitmap);
        GreyJpegTestHooks::SpareMemory(0);
        EXPECT_EQ(report.Loaded, c.Loads) << report.Message;
        if (c.Loads) {
            EXPECT_TRUE(report.clean()) << report.Message;
            EXPECT_EQ(bitmap.Pixels.size(), 640u * 480u);
        } else {
            EXPECT_EQ(report.Message.rfind("Picture needs too much memory to load: ", 0), 0u) << report.Message;
            EXPECT_TRUE(bitmap.empty());
            EXPECT_EQ(bitmap.Pixels.capacity(), capacity);
        }
    }
}

// A colour file whose luminance is sampled at 1 x 1 against a chroma component at 4 x 2 (the
// other at 1 x 1: ten blocks a unit, what one interleaved scan may hold), arithmetic-coded, of a
// flat 16 x 16 picture, whose frame claims `width` x `height`; progressive: both chroma at 4 x 2,
// each component in scans of its own.
std::string CoarseLuminance(int width, int height, bool progressive) {
    JpegEncoding encoding;
    encoding.arithmetic = true;
    encoding.jfif = false;
    encoding.progressive = progressive;
    encoding.sampling[0] = {1, 1};
    encoding.sampling[1] = {4, 2};
    encoding.sampling[2] = progressive ? JpegEncoding::Sampling{4, 2} : JpegEncoding::Sampling{1, 1};
    std::string bytes = EncodeJpegPixels(std::vector<std::uint8_t>(16 * 16 * 3, 200), 16, 16, encoding);
    ClaimSize(bytes, width, height);
    return bytes;
}

// The grey picture has the frame's blocks however few the luminance has: the luminance at 1 x 1
// against chroma at 4 x 2 is stretched to the whole picture, so a file of a few hundred bytes
// claiming 16384 x 16384 asks for 2^28 pixels (it took 1.6-6 s and 265 MB) and is refused before
// anything is decoded. Smaller such pictures still decode as djpeg decodes them.
TEST(GreyJpegLoader, ThePictureIsCountedFromTheFrameWhateverTheSampling) {
    struct Case { const char* Name; std::string Bytes; bool Loads; };
    const Case cases[] = {
        {"one scan, 16384 x 16384", CoarseLuminance(16384, 16384, false), false},
        {"progressive, 16384 x 16384", CoarseLuminance(16384, 16384, true), false},
        {"one scan, 2048 x 1024", CoarseLuminance(2048, 1024, false), true},
        {"progressive, 2048 x 1024", CoarseLuminance(2048, 1024, true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_LT(c.Bytes.size(), 300u);
        GreyBitmap bitmap;
        const GreyJpegReport report =
            DecodeGreyJpeg(reinterpret_cast<const std::uint8_t*>(c.Bytes.data()), c.Bytes.size(), bitmap);
        EXPECT_EQ(report.Loaded, c.Loads) << report.Message;
        if (c.Loads) {
            ExpectDjpegPicture(c.Bytes, bitmap, true);
            continue;
        }
        EXPECT_EQ(report.Message, "Picture needs too much decoding for its " + std::to_string(c.Bytes.size()) + " bytes");
        EXPECT_TRUE(report.Refused);
        EXPECT_EQ(report.Warnings, 0);
        EXPECT_EQ(bitmap.Pixels.capacity(), 0u);
    }
}

// Memory that cannot be had after all (an address-space limit, strict overcommit, a guess of the
// spare memory gone wrong) refuses the picture, whoever asked for it: the picture's own buffer,
// libjpeg's coefficients or the file's bytes. The process goes on and the next photo loads. Each
// case runs in a child whose address space is cut to 24 MB more than it maps; the spare memory is
// told to be plenty, so the bound lets every file through to the allocation that fails, but for
// the last case, where the machine's own figure (which heeds the limit) refuses the file first.
TEST(GreyJpegLoader, MemoryThatCannotBeHadRefusesThePicture) {
    if (!AddressSpaceLimit::Usable()) GTEST_SKIP() << "AddressSanitizer ends the process when memory runs out";
    // Small files claiming large pictures, so that no large block freed here waits in the heap
    // for the child to take without mapping it.
    const std::string baselineBytes = TinyArithmetic(0, 9000, 9000);       // 81 MB of picture
    const std::string progressiveBytes = TinyArithmetic(10, 8256, 4112);  // 68 MB of coefficients
    const std::vector<std::uint8_t> baseline(baselineBytes.begin(), baselineBytes.end());
    const std::vector<std::uint8_t> progressive(progressiveBytes.begin(), progressiveBytes.end());
    std::vector<std::uint8_t> padded = EncodeJpeg(64, 64, false);
    padded.resize(padded.size() + (64 << 20));  // 64 MB of bytes after the end of the picture
    const std::vector<std::uint8_t> small = EncodeJpeg(320, 240, true);
    const std::string smallPath = TempPath("small.jpg");
    WriteBytes(smallPath, small);
    struct Case { const char* Name; const std::vector<std::uint8_t>* Bytes; bool MachinesSpare; const char* Message; };
    const Case cases[] = {
        {"the picture", &baseline, false, "Picture needs too much memory to load"},
        {"libjpeg's coefficients", &progressive, false, "Picture needs too much memory to load"},
        {"the file's bytes", &padded, false, "Picture needs too much memory to load"},
        {"the machine's spare memory", &baseline, true, "Picture needs too much memory to load: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempPath("large.jpg");
        WriteBytes(path, *c.Bytes);
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(channel[0]);
            GreyJpegTestHooks::SpareMemory(c.MachinesSpare ? 0 : std::int64_t{1} << 40);
            std::string seen;
            {
                const AddressSpaceLimit limit(24 << 20);
                GreyBitmap bitmap;
                const GreyJpegReport refused = LoadGreyJpeg(path, bitmap);
                const GreyJpegReport next = LoadGreyJpeg(smallPath, bitmap);
                seen = std::string(refused.Opened ? "opened" : "not opened") + (refused.Loaded ? ", loaded" : "") +
                       (refused.Refused ? ", refused" : "") + (bitmap.empty() ? "" : ", then the next") +
                       (next.clean() ? "" : " not clean") + "|" + refused.Message;
            }
            const ssize_t written = ::write(channel[1], seen.data(), seen.size());
            ::_exit(written == static_cast<ssize_t>(seen.size()) ? 0 : 1);
        }
        ::close(channel[1]);
        std::string seen;
        char buffer[512];
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
        ::close(channel[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
        EXPECT_EQ(seen.substr(0, seen.find('|')), "opened, refused, then the next");
        const std::string message = seen.substr(seen.find('|') + 1);
        if (c.MachinesSpare) {  // refused before the memory is asked for, with what there is to spare
            EXPECT_EQ(message.rfind(c.Message, 0), 0u) << message;
            EXPECT_NE(message.find(" MB to spare"), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, c.Message);
        }
        std::remove(path.c_str());
    }
    std::remove(smallPath.c_str());
}

}  // namespace
