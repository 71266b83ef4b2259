#include <gtest/gtest.h>
#include <random>
#include "BarcodeTestSupport.h"
#include "ScanLine.h"

namespace {

// A flat grey line of 500 samples with a stretch of contrast from index 115 up to (not
// including) stretchEnd; high(i) says which samples of the stretch are light.
template <typename High>
std::vector<std::int32_t> StretchProfile(std::int32_t contrast, std::int32_t stretchEnd, High high)
{
    std::vector<std::int32_t> p(500, 100);
    for (std::int32_t i = 115; i < stretchEnd; ++i)
        if (high(i)) p[static_cast<std::size_t>(i)] = 100 + contrast;
    return p;
}

bool EveryOther(std::int32_t i) { return (i - 115) % 2 == 0; }
bool RunsOfTen(std::int32_t i) { return (i - 115) % 20 < 10; }
// Four crossings in the first contrasting window (80..119), narrow bars after it.
bool FourCrossings(std::int32_t i) { return i == 116 || i == 118 || (i >= 121 && (i - 121) % 4 < 2); }

TEST(LineDecoder, FindsRegionsByContrastLengthAndCrossings)
{
    struct Case {
        const char* what;
        std::vector<std::int32_t> profile;
        std::vector<ScanRegion> regions;
    };
    // The first window that sees the stretch is centred on 100, so regions start at 90 and
    // end on a window centre: their lengths step by 20 (150 is dropped, 170 kept).
    const Case cases[] = {
        {"contrast 50 does not count", StretchProfile(50, 232, EveryOther), {}},
        {"contrast 51 does", StretchProfile(51, 232, EveryOther), {{90, 260}}},
        {"length 150 is dropped", StretchProfile(120, 212, EveryOther), {}},
        {"length 170 is kept", StretchProfile(120, 232, EveryOther), {{90, 260}}},
        {"one crossing widens to 50", StretchProfile(120, 301, RunsOfTen), {{90, 360}}},
        {"four crossings widen to 20", StretchProfile(120, 301, FourCrossings), {{90, 320}}},
        {"flat", std::vector<std::int32_t>(500, 0), {}},
        {"twenty samples", std::vector<std::int32_t>{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FindContrastRegions(c.profile), c.regions) << c.what;

    // Two stretches far apart are two regions, in order; a stretch running off the end of
    // the line ends at the last centre inside it.
    std::vector<std::int32_t> two = StretchProfile(120, 301, RunsOfTen);
    two.resize(700, 100);
    for (std::int32_t i = 400; i < 700; ++i) two[static_cast<std::size_t>(i)] = (i / 10) % 2 ? 220 : 100;
    EXPECT_EQ(FindContrastRegions(two), (std::vector<ScanRegion>{{90, 360}, {390, 680}}));
}

TEST(LineDecoder, SetsTheDebugLineOnlyBetween353And431)
{
    for (const auto& [globalY, debugLine] : {std::pair{352, -1}, {353, 353}, {431, 431}, {432, -1}}) {
        TestScan scan;
        scan.state.DebugLine = -1;
        scan.state.GlobalY = globalY;
        BarList elements;
        DecodeScanLine(scan.context, elements);
        EXPECT_EQ(scan.state.DebugLine, debugLine) << globalY;
    }
}

std::vector<int> Runs(const std::string& text)
{
    for (const auto& s : ReadZintFixtures())
        if (s.text == text) return ModuleRuns(s.modules);
    return {};
}

TEST(LineDecoder, ReadsCode128AndReportsTheRegionInOrder)
{
    std::mt19937 rng(5);
    RenderOptions options;
    options.module = 3;
    options.blur = 0.5;
    RenderedLine line = RenderRuns(Runs("QZX0123456"), options, rng);
    // A printed line of text before the label: a region of its own that reads as nothing.
    std::vector<std::int32_t> junk(300, 210);
    for (std::size_t i = 40; i < 260; ++i) junk[i] = (i / 12) % 2 ? 50 : 210;
    line.profile.insert(line.profile.begin(), junk.begin(), junk.end());

    TestScan scan;
    scan.state.GlobalY = 100;
    scan.state.Profile = line.profile;
    const auto regions = FindContrastRegions(line.profile);
    ASSERT_EQ(regions.size(), 2u);
    BarList elements;
    EXPECT_EQ(DecodeScanLine(scan.context, elements), "QZX0123456");
    EXPECT_TRUE(scan.state.BarcodeFound);
    EXPECT_EQ(scan.state.FoundRegionStart, regions[1].Start);
    EXPECT_EQ(scan.state.FoundRegionEnd, regions[1].End);
    const std::vector<std::string> expected = {
        "mark: FMR-0", "mark: FAB", "mark: FAB", "log: ---> Found in NC128R",
        "line: 255 100 " + std::to_string(regions[1].Start) + " " + std::to_string(regions[1].End) + " horizontal"};
    EXPECT_EQ(scan.host.events, expected);
}

TEST(LineDecoder, FindsNothingWithoutCode128ChosenOrWithoutRegions)
{
    std::mt19937 rng(6);
    RenderOptions options;
    const RenderedLine line = RenderRuns(Runs("QZX0123456"), options, rng);
    for (const BarcodeType type : {BarcodeType::None, BarcodeType::Code39}) {
        TestScan scan("QZX0######", type);
        scan.state.GlobalY = 100;
        scan.state.Profile = line.profile;
        scan.state.BarcodeFound = true;
        BarList elements;
        EXPECT_EQ(DecodeScanLine(scan.context, elements), "");
        EXPECT_FALSE(scan.state.BarcodeFound) << "cleared before the regions are tried";
        EXPECT_EQ(scan.host.count("log: ---> Found in NC128R"), 0);
        EXPECT_EQ(scan.host.count("mark: FAB"), 1);
    }
    // No region: the found flag keeps what it held.
    TestScan scan;
    scan.state.Profile.assign(400, 0);
    scan.state.BarcodeFound = true;
    BarList elements;
    EXPECT_EQ(DecodeScanLine(scan.context, elements), "");
    EXPECT_TRUE(scan.state.BarcodeFound);
    EXPECT_EQ(scan.host.events, std::vector<std::string>{"mark: FMR-0"});
}

// A 30 x 10 picture whose pixel (x, y) has grey 8x + y.
struct Picture {
    std::vector<std::uint8_t> pixels;
    GreyImageView view;
    Picture() : pixels(300)
    {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 30; ++x) pixels[static_cast<std::size_t>(y * 30 + x)] = static_cast<std::uint8_t>(8 * x + y);
        view = GreyImageView{30, 10, pixels.data(), 30};
    }
};

TEST(ReadScanLine, ReadsRowsInsideTheBorderWithoutTheirEndPixels)
{
    Picture picture;
    for (const auto& [row, read] : {std::pair{0, false}, {1, false}, {2, true}, {8, true}, {9, false}, {10, false}, {-3, false}}) {
        TestScan scan;
        scan.context.Image = picture.view;
        scan.state.GlobalY = row;
        scan.state.Profile = {1, 2, 3};
        EXPECT_EQ(ReadScanLine(scan.context), "");
        if (!read) {
            EXPECT_TRUE(scan.state.Profile.empty()) << row;
            EXPECT_EQ(scan.host.events, std::vector<std::string>{"pump"}) << row;
            continue;
        }
        ASSERT_EQ(scan.state.Profile.size(), 28u) << row;
        EXPECT_EQ(scan.state.Profile.front(), 8 * 1 + row);
        EXPECT_EQ(scan.state.Profile.back(), 8 * 28 + row);
        EXPECT_EQ(scan.host.events, (std::vector<std::string>{"pump", "mark: FMR-0"})) << row;
    }
}

TEST(ReadScanLine, GathersColumnsFromThePrescan)
{
    Picture picture;
    TestScan scan;
    scan.context.Image = picture.view;
    scan.state.ScanVertical = true;
    scan.state.PrescanRows.reset({5}, 10);
    for (int r = 0; r < 10; ++r) scan.state.PrescanRows.fillRow(r, picture.view.row(r));

    scan.state.GlobalY = 5;
    EXPECT_EQ(ReadScanLine(scan.context), "");
    ASSERT_EQ(scan.state.Profile.size(), 10u);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(scan.state.Profile[static_cast<std::size_t>(r)], 40 + r);

    // A column the prescan left out (or beyond the width) reads as zeros.
    for (const int column : {7, 45}) {
        scan.state.GlobalY = column;
        EXPECT_EQ(ReadScanLine(scan.context), "");
        EXPECT_EQ(scan.state.Profile, ScanProfile(10, 0));
        EXPECT_FALSE(scan.state.PrescanRows.holds(column));
    }
    scan.host.events.clear();
    scan.state.GlobalY = 0;
    EXPECT_EQ(ReadScanLine(scan.context), "");
    EXPECT_TRUE(scan.state.Profile.empty());
    EXPECT_EQ(scan.host.events, std::vector<std::string>{"pump"});
}

}  // namespace
