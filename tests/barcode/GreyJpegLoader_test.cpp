// The grey JPEG loader against djpeg's own grey decode, and its handling of damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "GreyJpegLoader.h"
#include "TestJpeg.h"

namespace {

// Encodes a small test picture; colour pictures get a pattern that differs per channel,
// so a loader that averaged channels instead of taking the luminance would show it.
std::vector<std::uint8_t> EncodeJpeg(int width, int height, bool colour, int quality = 90) {
    const int components = colour ? 3 : 1;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * components];
            if (colour) {
                pixel[0] = static_cast<std::uint8_t>((x * 7) & 255);
                pixel[1] = static_cast<std::uint8_t>((y * 5) & 255);
                pixel[2] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) * 255);
            } else {
                pixel[0] = static_cast<std::uint8_t>(((x / 5) % 2) ? 20 : 230);
            }
        }
    JpegEncoding encoding;
    encoding.components = components;
    encoding.quality = quality;
    const std::string bytes = EncodeJpegPixels(pixels, width, height, encoding);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string TempPath(const std::string& name) {
    return std::string(::testing::TempDir()) + "greyjpeg_" + std::to_string(::getpid()) + "_" + name;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// djpeg's grey output (binary PGM) with the same accurate integer DCT.
std::vector<std::uint8_t> DjpegGrey(const std::string& jpegPath, int& width, int& height) {
    const std::string pgm = jpegPath + ".pgm";
    const std::string command = "djpeg -grayscale -dct int -pnm -outfile '" + pgm + "' '" + jpegPath + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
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

struct MatchCase {
    const char* Name;
    int Width, Height;
    bool Colour;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.Name; }

class GreyJpegMatchesDjpeg : public ::testing::TestWithParam<MatchCase> {};

TEST_P(GreyJpegMatchesDjpeg, FileAndMemoryDecodeGiveDjpegsPixels) {
    const MatchCase& c = GetParam();
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(c.Width, c.Height, c.Colour);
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

INSTANTIATE_TEST_SUITE_P(Pictures, GreyJpegMatchesDjpeg,
                         ::testing::Values(MatchCase{"colour", 123, 77, true},  // odd sizes, subsampled chroma
                                           MatchCase{"grey", 64, 40, false},
                                           MatchCase{"tall_colour", 17, 301, true}),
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
    }
}

}  // namespace

