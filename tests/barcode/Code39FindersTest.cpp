// The threshold tools and the three Code 39 finders called on their own.
#include <gtest/gtest.h>
#include "Code39Finders.h"
#include "Code39TestSymbols.h"
#include "ThresholdTools.h"
#include "WideFinder.h"

using namespace code39test;

namespace {

// A profile of runs: {grey, length}, ...
std::vector<std::int32_t> Runs(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<std::int32_t> p;
    // Each {grey, length} pair becomes length copies of grey; for example {{200, 2}, {20, 1}}
    // gives 200, 200, 20.
    for (auto [grey, length] : runs) p.insert(p.end(), static_cast<std::size_t>(length), grey);
    return p;
}

std::vector<float> Positions(const BarList& list)
{
    std::vector<float> positions;
    // Only positions are compared, because the tested widths depend on interpolation, while the
    // cases fix only where each element lies.
    for (const Bar& b : list) positions.push_back(b.Position);
    return positions;
}

}  // namespace

TEST(Code39ThresholdTools, BarsAreDarkRunsBetweenInterpolatedCrossings)
{
    Engine engine("#");  // 6 wide bars, 3 wide spaces
    const std::vector<std::int32_t> p{200, 200, 100, 0, 100, 200, 200, 0, 0, 200};
    const BarList bars = FindBarsBelowThreshold(engine.context, p, 0, static_cast<std::int32_t>(p.size()), 50.5f);
    ASSERT_EQ(bars.size(), 2u);
    // Falls at 2.495, rises at 3.505; falls at 6.7475, rises at 8.2525.
    EXPECT_FLOAT_EQ(bars[0].Position, 3.0f);
    EXPECT_NEAR(bars[0].Width, 1.01f, 1e-5);
    EXPECT_EQ(bars[0].Level, 0);
    EXPECT_TRUE(bars[0].IsDark);
    EXPECT_FLOAT_EQ(bars[1].Position, 7.5f);
    EXPECT_NEAR(bars[1].Width, 1.505f, 1e-5);
    // Positions past either end of the profile are skipped.
    EXPECT_EQ(Positions(FindBarsBelowThreshold(engine.context, p, -30, 100, 50.5f)), Positions(bars));
}

TEST(Code39ThresholdTools, FarBarsStartTheBarListAnew)
{
    Engine engine("#");
    struct Case {
        const char* what;
        std::vector<std::int32_t> profile;
        std::vector<float> positions;
    };
    // With threshold 110.5 a 20-to-200 edge crosses about half a sample into the step. A dark run
    // at 164 to 167 therefore falls at about 163.50 and rises at about 167.50, placing the bar at
    // 165.5.
    const Case cases[] = {
        {"a mark far before the barcode is dropped",
         Runs({{200, 10}, {20, 4}, {200, 150}, {20, 4}, {200, 6}, {20, 4}, {200, 10}}), {165.5f, 175.5f}},
        {"a wide bar far after the others empties the list",
         Runs({{200, 10}, {20, 4}, {200, 6}, {20, 4}, {200, 150}, {20, 30}, {200, 10}}), {}},
        {"the bars after it build the list anew",
         Runs({{200, 10}, {20, 4}, {200, 6}, {20, 4}, {200, 150}, {20, 30}, {200, 6}, {20, 4}, {200, 10}}),
         {211.5f}},
        {"a light turn before any dark one makes a bar from position 0",
         Runs({{20, 5}, {200, 6}, {20, 4}, {200, 10}}), {2.25f, 12.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BarList bars =
            FindBarsBelowThreshold(engine.context, c.profile, 0, static_cast<std::int32_t>(c.profile.size()), 110.5f);
        const std::vector<float> got = Positions(bars);
        ASSERT_EQ(got.size(), c.positions.size());
        // A tolerance of 0.01 absorbs the rounding of interpolated crossings, such as 163.497
        // against 163.5.
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.positions[i], 0.01f);
    }
}

TEST(Code39ThresholdTools, SpacesDropQuietZonesAndKeepOnlyWideOnesThatStandOut)
{
    Engine engine("#");  // 3 wide spaces
    struct Case {
        const char* what;
        std::vector<std::int32_t> profile;
        std::vector<float> positions;
    };
    const Case cases[] = {
        {"as many as expected", Runs({{20, 3}, {200, 6}, {20, 3}, {200, 6}, {20, 3}, {200, 6}, {20, 3}}),
         {5.5f, 14.5f, 23.5f}},
        {"quiet zones at both ends are dropped",
         Runs({{20, 3}, {200, 40}, {20, 3}, {200, 6}, {20, 3}, {200, 6}, {20, 3}, {200, 6}, {20, 3}, {200, 40}, {20, 3}}),
         {48.5f, 57.5f, 66.5f}},
        {"the widest are kept when they stand out",
         Runs({{20, 3}, {200, 6}, {20, 3}, {200, 6}, {20, 3}, {200, 2}, {20, 3}, {200, 6}, {20, 3}, {200, 2}, {20, 3}}),
         {5.5f, 14.5f, 28.5f}},
        {"nothing when they do not stand out",
         Runs({{20, 3}, {200, 6}, {20, 3}, {200, 6}, {20, 3}, {200, 4}, {20, 3}, {200, 6}, {20, 3}, {200, 4}, {20, 3}}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BarList spaces =
            FindSpacesAboveThreshold(engine.context, c.profile, 0, static_cast<std::int32_t>(c.profile.size()), 110.5f);
        const std::vector<float> got = Positions(spaces);
        ASSERT_EQ(got.size(), c.positions.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.positions[i], 0.01f);
        // Every returned element must be light, which covers the quiet zones that are dropped.
        for (const Bar& s : spaces) EXPECT_FALSE(s.IsDark);
    }
}

TEST(Code39Finders, WideFinderTakesTheWidestBarsAndSpaces)
{
    const auto layout = Layout(ZintWidthDigits("QZX0482915"), 3.0, 2.5, 60.0);
    const auto upsideDown = Layout(ZintWidthDigits("QZX0482915"), 3.0, 2.5, 60.0, true);
    // The 40 elements alternate dark and light, with widths cycling through 3 to 6, so only 20 are
    // bars.
    BarList alternating(40);
    for (std::size_t i = 0; i < alternating.size(); ++i) {
        alternating[i].Position = static_cast<float>(10 * i);
        alternating[i].Width = static_cast<float>(3 + i % 4);
        alternating[i].IsDark = i % 2 == 0;
    }
    const BarList all = AllElements(layout);
    struct Case {
        const char* what;
        BarList elements;
        std::string text;
    };
    const Case cases[] = {
        {"the barcode's elements", all, "QZX0482915"},
        {"the barcode upside down", AllElements(upsideDown), "QZX0482915"},
        {"fewer elements than wide ones expected", BarList(all.begin(), all.begin() + 35), ""},
        {"40 alternating elements hold too few bars", alternating, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.state.BarcodeFound = true;
        EXPECT_EQ(WideFinder(engine.context, c.elements), c.text);
        EXPECT_EQ(engine.state.BarcodeFound, !c.text.empty());
        // The WF mark comes first in the log whether or not the read succeeds; the found message
        // is logged only on success.
        EXPECT_EQ(engine.host.log.front(), "Mark Location: WF");
        EXPECT_EQ(engine.logged("--->Found with WF"), c.text.empty() ? 0 : 1);
    }
    // The layout begins with a dark element followed by a light one, and each helper must classify
    // its own kind.
    EXPECT_TRUE(IsDarkElement(all[0]));
    EXPECT_TRUE(IsLightElement(all[1]));
}

TEST(Code39Finders, RegionsAtAndPastTheProfileEndsAreSafe)
{
    // A blurred barcode that starts two samples into the line: the margins around a region
    // reach outside the profile, and the residuals start at position 7.
    std::mt19937 rng(5);
    const auto layout = Layout(ZintWidthDigits("QZX0482915"), 2.0, 2.5, 2.0);
    // Blur 1.0 with a barcode two samples from the start means that the blurred edges and the
    // margins used by the finders reach the ends of the profile.
    const std::vector<std::int32_t> line = Render(layout, static_cast<int>(layout.back().To) + 2, Look{1.0}, rng);
    const auto n = static_cast<std::int32_t>(line.size());
    struct Case {
        const char* what;
        std::vector<std::int32_t> profile;
        std::int32_t start;
        std::int32_t end;
        bool readable;
    };
    // Regions that reach past the ends are expected to be clipped to the profile. Regions with
    // nothing inside, a single sample or a flat profile must leave the flag false.
    const Case cases[] = {
        {"the whole line", line, 0, n, true},
        {"a region reaching past both ends", line, -100, n + 100, true},
        {"a region beyond the profile", line, n + 10, n + 300, false},
        {"a region of one sample", line, 10, 11, false},
        {"an empty profile", {}, 0, 200, false},
        {"a flat profile", std::vector<std::int32_t>(400, 0), 0, 400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.state.Profile = c.profile;
        // RL39 and ParabolaFit39 share one engine, so a flag set by RL39 stays set when
        // ParabolaFit39 is checked, and its text must then match too.
        const std::string rl = RL39(engine.context, c.start, c.end);
        EXPECT_EQ(engine.state.BarcodeFound, c.readable);
        if (engine.state.BarcodeFound) {
            EXPECT_EQ(rl, "QZX0482915");
        }
        const std::string pf = ParabolaFit39(engine.context, c.start, c.end);
        if (engine.state.BarcodeFound) {
            EXPECT_EQ(pf, "QZX0482915");
        }
        if (!c.readable) {
            EXPECT_FALSE(engine.state.BarcodeFound);
        }
    }
}
