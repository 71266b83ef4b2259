#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include "BarcodeTestSupport.h"
#include "EdgeFinder.h"
#include "ScanLine.h"

namespace {

std::vector<int> CatalogRuns()
{
    for (const auto& s : ReadZintFixtures())
        if (s.text == "QZX0123456") return ModuleRuns(s.modules);
    return {};
}

// Every edge of every element lies within 0.3 px of the printed edge. Sharp prints at small
// modules put many crossings between the first two samples of an interval: those must be
// interpolated like the others.
TEST(EdgeFinder, PlacesEdgesWithinAThirdOfAPixel)
{
    const std::vector<int> runs = CatalogRuns();
    ASSERT_FALSE(runs.empty());
    std::mt19937 rng(1);
    for (int module = 2; module <= 6; ++module) {
        for (const double offset : {0.0, 0.25, 0.5, 0.75}) {
            for (const double blur : {0.0, 0.5}) {
                RenderOptions options;
                options.module = module;
                options.offset = offset;
                options.blur = blur;
                const RenderedLine line = RenderRuns(runs, options, rng);
                TestScan scan;
                scan.state.Profile = line.profile;
                const auto regions = FindContrastRegions(line.profile);
                ASSERT_EQ(regions.size(), 1u) << module << " " << offset;
                BarList elements;
                FAB(scan.context, elements, regions[0].Start, regions[0].End);
                const std::string where = "module " + std::to_string(module) + " offset " + std::to_string(offset) +
                                          " blur " + std::to_string(blur);
                ASSERT_EQ(elements.size(), runs.size()) << where;
                for (std::size_t e = 0; e < elements.size(); ++e) {
                    const Bar& bar = elements[e];
                    EXPECT_EQ(bar.IsDark, e % 2 == 0) << where << " element " << e;
                    EXPECT_NEAR(bar.Position - bar.Width / 2, line.edges[e], 0.3) << where << " element " << e;
                    EXPECT_NEAR(bar.Position + bar.Width / 2, line.edges[e + 1], 0.3) << where << " element " << e;
                }
            }
        }
    }
}

TEST(EdgeFinder, InterpolatesTheCrossingBetweenTwoSamples)
{
    TestScan scan;
    // Falls from 200 to 40; the mean 120 is crossed between samples 1 and 2, 3 and 4, or 0 and 1.
    struct Case {
        ScanProfile profile;
        ProfilePoint a, b;
        float edge;
    };
    const Case cases[] = {
        {{200, 200, 100, 40, 40}, {0, 200}, {4, 40}, 1.8f},
        {{200, 200, 200, 200, 40}, {0, 200}, {4, 40}, 3.5f},
        {{200, 40, 40, 40, 40}, {0, 200}, {4, 40}, 0.5f},       // the very first pair
        {{40, 40, 80, 160, 200}, {0, 40}, {4, 200}, 2.5f},      // rising
        {{40, 120, 121, 200, 200}, {0, 40}, {4, 200}, 1.0f},    // a sample on the level is not above it
    };
    for (const auto& c : cases) {
        scan.state.Profile = c.profile;
        EXPECT_FLOAT_EQ(InterpolateEdge(scan.context, c.a, c.b), c.edge);
    }
    const Bar dark = MakeEdgeBar(7.5f, 3.5f, 40);
    EXPECT_FLOAT_EQ(dark.Position, 5.5f);
    EXPECT_FLOAT_EQ(dark.Width, 4.0f);
    EXPECT_TRUE(dark.IsDark);
    EXPECT_FALSE(MakeEdgeBar(3.5f, 7.5f, 200).IsDark);
}

TEST(EdgeFinder, LeavesRegionsItCannotWalkEmptyAndShortListsUntrimmed)
{
    std::mt19937 rng(2);
    RenderOptions options;
    options.module = 3;
    const RenderedLine line = RenderRuns(CatalogRuns(), options, rng);
    TestScan scan;
    scan.state.Profile = line.profile;
    const auto size = static_cast<std::int32_t>(line.profile.size());
    for (const auto& [first, last] : {std::pair{10, 200}, std::pair{20, 200}, std::pair{size + 1, size + 50}}) {
        BarList elements{Bar{}};
        FAB(scan.context, elements, first, last);
        EXPECT_TRUE(elements.empty()) << first;
    }
    // Only the first bars of the region: fewer than the least count, dark first, in order.
    BarList elements;
    FAB(scan.context, elements, 60, 120);
    ASSERT_GT(elements.size(), 2u);
    ASSERT_LT(static_cast<std::int32_t>(elements.size()), MinimumElementCount(scan.settings.Format));
    EXPECT_TRUE(elements.front().IsDark);
    EXPECT_TRUE(std::is_sorted(elements.begin(), elements.end(), CompareBarPosition));
    EXPECT_EQ(scan.host.count("mark: FAB"), 4);
    EXPECT_EQ(MinimumElementCount(""), 18);
    EXPECT_EQ(MinimumElementCount("QZX0######"), 48);
}

// Faint specks in the quiet zones (lighter than the region's middle grey) are no bars, on
// either side of the symbol.
TEST(EdgeFinder, DropsFaintSpecksAtBothEnds)
{
    std::mt19937 rng(4);
    RenderOptions options;
    options.module = 3;
    const std::vector<int> runs = CatalogRuns();
    RenderedLine line = RenderRuns(runs, options, rng);
    const auto firstBar = static_cast<std::size_t>(line.edges.front() + 0.5);
    const auto lastBar = static_cast<std::size_t>(line.edges.back() + 0.5);
    for (std::size_t at : {firstBar - 24, firstBar - 12, lastBar + 12}) {
        line.profile[at] = 150;
        line.profile[at + 1] = 140;
        line.profile[at + 2] = 150;
    }
    TestScan scan;
    scan.state.Profile = line.profile;
    const auto regions = FindContrastRegions(line.profile);
    ASSERT_EQ(regions.size(), 1u);
    BarList elements;
    FAB(scan.context, elements, regions[0].Start, regions[0].End);
    // The symbol's bars, no more: the list starts on the first bar; on the right the light
    // element before the speck may stay (the decoders stop at the check symbol).
    const auto bars = std::count_if(elements.begin(), elements.end(), [](const Bar& b) { return b.IsDark; });
    EXPECT_EQ(bars, static_cast<long>(runs.size() + 1) / 2);
    EXPECT_NEAR(elements.front().Position - elements.front().Width / 2, line.edges.front(), 0.3);
    const auto lastDark = std::find_if(elements.rbegin(), elements.rend(), [](const Bar& b) { return b.IsDark; });
    EXPECT_NEAR(lastDark->Position + lastDark->Width / 2, line.edges.back(), 0.3);
}

TEST(EdgeFinder, TrimsJunkButNeverBelowTheLeastCount)
{
    std::mt19937 rng(3);
    RenderOptions options;
    options.module = 3;
    options.quietModules = 2;  // a dark smudge close to both ends of the symbol
    std::vector<int> runs = CatalogRuns();
    std::vector<int> smudged = {12};
    smudged.push_back(2);
    smudged.insert(smudged.end(), runs.begin(), runs.end());
    smudged.push_back(2);
    smudged.push_back(1);
    const RenderedLine line = RenderRuns(smudged, options, rng);
    TestScan scan;
    scan.state.Profile = line.profile;
    const auto regions = FindContrastRegions(line.profile);
    ASSERT_EQ(regions.size(), 1u);
    BarList elements;
    FAB(scan.context, elements, regions[0].Start, regions[0].End);
    // The wide smudge on the left goes; the narrow one on the right is a bar like any other.
    ASSERT_EQ(elements.size(), runs.size() + 2);
    EXPECT_NEAR(elements.front().Width, 2 * 3.0, 0.3);
    // A format that asks for more elements than the symbol has keeps everything the walk saw.
    TestScan greedy(std::string(30, '#'));
    greedy.state.Profile = line.profile;
    FAB(greedy.context, elements, regions[0].Start, regions[0].End);
    EXPECT_EQ(elements.size(), smudged.size());
}

}  // namespace
