// Threshold crossings of a profile turned into dark and light runs.
#include "ThresholdTools.h"
#include <algorithm>
#include <cmath>
#include "Code39.h"
#include "ScanContext.h"

namespace {

// A bar this far beyond the one before it belongs to something else on the line.
constexpr float RestartDistance = 100.0f;
// A bar that starts a new list must be narrower than this.
constexpr float RestartMaxWidth = 20.0f;
// An end space this much wider than its neighbour is a quiet zone.
constexpr float QuietZoneRatio = 1.5f;
// The narrowest wide space must be this much wider than the widest narrow one.
constexpr float WideSpaceRatio = 2.0f;

// Where the line between samples x and x + 1 crosses the threshold.
float Crossing(const std::vector<std::int32_t>& p, std::int64_t x, float threshold)
{
    return static_cast<float>(x) +
           (threshold - static_cast<float>(p[x])) / static_cast<float>(p[x + 1] - p[x]);
}

// Calls step(x) for every x from..to - 1 that has a sample x and x + 1.
template <typename Step>
void ForEachPair(const std::vector<std::int32_t>& p, std::int32_t from, std::int32_t to, Step step)
{
    const std::int64_t last = std::min<std::int64_t>(to, static_cast<std::int64_t>(p.size()) - 1);
    for (std::int64_t x = std::max<std::int64_t>(from, 0); x < last; ++x) step(x);
}

}  // namespace

Bar MakeThresholdBar(const std::vector<std::int32_t>& profile, float a, float b)
{
    Bar bar;
    bar.Position = (a + b) / 2.0f;
    bar.Width = std::fabs(a - b);
    bar.IsDark = a > b;
    const float at = std::floor(bar.Position);
    if (at >= 0.0f && at < static_cast<float>(profile.size())) bar.Level = profile[static_cast<std::size_t>(at)];
    return bar;
}

BarList FindBarsBelowThreshold(const ScanContext& context, const std::vector<std::int32_t>& profile,
                               std::int32_t from, std::int32_t to, float threshold)
{
    const auto limit = static_cast<std::size_t>(ExpectedWideCounts(context.Settings.Format).Bars);
    BarList bars;
    float falling = 0.0f;
    float rising = 0.0f;
    ForEachPair(profile, from, to, [&](std::int64_t x) {
        const float here = static_cast<float>(profile[x]);
        const float after = static_cast<float>(profile[x + 1]);
        if (here > threshold && threshold > after) falling = Crossing(profile, x, threshold);
        if (here < threshold && threshold < after) {
            rising = Crossing(profile, x, threshold);
            Bar bar = MakeThresholdBar(profile, rising, falling);
            bar.IsDark = true;
            bars.push_back(bar);
            const std::size_t t = bars.size();
            if (t > 1 && t < limit && bar.Position > bars[t - 2].Position + RestartDistance) {
                bars.clear();
                if (bar.Width < RestartMaxWidth) bars.push_back(bar);
            }
        }
    });
    return bars;
}

BarList FindSpacesAboveThreshold(const ScanContext& context, const std::vector<std::int32_t>& profile,
                                 std::int32_t from, std::int32_t to, float threshold)
{
    const auto k = static_cast<std::size_t>(ExpectedWideCounts(context.Settings.Format).Spaces);
    BarList spaces;
    float rising = 0.0f;
    ForEachPair(profile, from, to, [&](std::int64_t x) {
        const float here = static_cast<float>(profile[x]);
        const float after = static_cast<float>(profile[x + 1]);
        if (here < threshold && threshold < after) rising = Crossing(profile, x, threshold);
        if (here > threshold && threshold > after && rising != 0.0f) {
            Bar space = MakeThresholdBar(profile, rising, Crossing(profile, x, threshold));
            space.IsDark = false;
            spaces.push_back(space);
        }
    });

    if (spaces.size() > k && spaces[0].Width / spaces[1].Width > QuietZoneRatio) spaces.erase(spaces.begin());
    if (spaces.size() > k && spaces.back().Width / spaces[spaces.size() - 2].Width > QuietZoneRatio)
        spaces.pop_back();

    if (spaces.size() > k) {
        std::sort(spaces.begin(), spaces.end(), [](const Bar& a, const Bar& b) { return CompareBarWidth(b, a); });
        if (k == 0 || spaces[k - 1].Width / spaces[k].Width < WideSpaceRatio) {
            spaces.clear();
        } else {
            spaces.resize(k);
            std::sort(spaces.begin(), spaces.end(), CompareBarPosition);
        }
    }
    return spaces;
}
