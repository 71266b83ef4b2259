// The two Code 39 finders that sweep a threshold: on the grey profile (RL39) and on its fit to
// a small dip (ParabolaFit39). Both count on the wide elements reaching further into dark and
// light than the narrow ones once the picture is a little blurred.
#include <algorithm>
#include <array>
#include <cmath>
#include "BarcodeFormat.h"
#include "Code39.h"
#include "Code39Finders.h"
#include "ScanContext.h"
#include "ThresholdTools.h"

namespace {

// Threshold sweep: try tool(T) for T = first, first + step, ... while T stays short of limit,
// until count(result) is reached. Returns the result of the last T tried.
template <typename Tool>
BarList Sweep(float first, float step, float limit, std::size_t count, Tool tool)
{
    float threshold = first;
    for (;;) {
        BarList found = tool(threshold);
        if (found.size() == count) return found;
        threshold += step;
        const bool goesOn = step > 0.0f ? threshold < limit : threshold > limit;
        if (!goesOn) return found;
    }
}

// The lowest and highest sample of positions start..end - 1 that exist.
bool RegionRange(const ScanProfile& p, std::int32_t start, std::int32_t end, std::int32_t& lo, std::int32_t& hi)
{
    const std::int64_t from = std::max<std::int64_t>(start, 0);
    const std::int64_t to = std::min<std::int64_t>(end, static_cast<std::int64_t>(p.size()));
    if (from >= to) return false;
    const auto [mn, mx] = std::minmax_element(p.begin() + from, p.begin() + to);
    lo = *mn;
    hi = *mx;
    return true;
}

// A profile position from a float, or false when it is none.
bool ToPosition(float value, std::int32_t& position)
{
    const float t = std::trunc(value);
    if (!std::isfinite(t) || t < -1.0e9f || t > 1.0e9f) return false;
    position = static_cast<std::int32_t>(t);
    return true;
}

// Wide bars and spaces merged in position order, decoded forward and, for a barcode upside
// down, reversed.
std::string DecodeBothWays(ScanContext& context, BarList wide)
{
    std::sort(wide.begin(), wide.end(), CompareBarPosition);
    std::string text = BandSToResults(context, wide);
    if (!context.State.BarcodeFound) {
        std::reverse(wide.begin(), wide.end());
        text = BandSToResults(context, wide);
    }
    return text;
}

std::string Fail(ScanContext& context)
{
    context.State.BarcodeFound = false;
    return {};
}

}  // namespace

std::string RL39(ScanContext& context, std::int32_t start, std::int32_t end)
{
    const Code39WideCounts counts = ExpectedWideCounts(context.Settings.Format);
    context.Host.markLocation("NC39-1");
    const ScanProfile& p = context.State.Profile;
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    if (!RegionRange(p, start, end, lo, hi) || hi > 255 || lo < 0) return Fail(context);

    const auto base = static_cast<float>(lo);
    BarList wide = Sweep(base + 5.5f, 5.0f, base + 50.0f, static_cast<std::size_t>(counts.Bars), [&](float t) {
        return FindBarsBelowThreshold(context, p, start - 20, end + 20, t);
    });
    context.Host.markLocation("NC39-2");
    if (wide.size() != static_cast<std::size_t>(counts.Bars)) return Fail(context);

    // Wide spaces lie up to about three wide-bar distances outside the outermost wide bars.
    std::int32_t margin = 0;
    std::int32_t from = 0;
    std::int32_t to = 0;
    if (!ToPosition((wide[1].Position - wide[0].Position) * 3.0f, margin) ||
        !ToPosition(wide.front().Position, from) || !ToPosition(wide.back().Position + static_cast<float>(margin), to))
        return Fail(context);
    from -= margin;

    const auto top = static_cast<float>(hi);
    const BarList spaces =
        Sweep(top - 5.5f, -5.0f, top - 75.0f, static_cast<std::size_t>(counts.Spaces),
              [&](float t) { return FindSpacesAboveThreshold(context, p, from, to, t); });
    if (spaces.size() < static_cast<std::size_t>(counts.Spaces)) return Fail(context);

    wide.insert(wide.end(), spaces.begin(), spaces.end());
    const std::string text = DecodeBothWays(context, std::move(wide));
    if (MatchesBarcodeFormat(context, text)) context.Host.writeLog("--->Found in RL39");
    return text;
}

std::string ParabolaFit39(ScanContext& context, std::int32_t start, std::int32_t end)
{
    const Code39WideCounts counts = ExpectedWideCounts(context.Settings.Format);
    context.Host.markLocation("PF");
    const ScanProfile& p = context.State.Profile;
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    if (!RegionRange(p, start, end, lo, hi) || lo > 255 || lo < 0) return Fail(context);

    // How far the five samples around x - 4 lie from a dip of 10 x d^2 whose bottom is the
    // region's darkest grey: small at the bottom of a dark element that reaches full darkness.
    static constexpr std::array<float, 5> dip{40.0f, 10.0f, 0.0f, 10.0f, 40.0f};
    std::vector<std::int32_t> residuals;
    const auto size = static_cast<std::int64_t>(p.size());
    for (std::int64_t x = std::max<std::int64_t>(static_cast<std::int64_t>(start) - 50, 7);
         x < size && x < static_cast<std::int64_t>(end) + 50; ++x) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < dip.size(); ++i)
            sum += std::fabs(dip[i] + static_cast<float>(lo) - static_cast<float>(p[x - 2 - static_cast<std::int64_t>(i)]));
        residuals.push_back(static_cast<std::int32_t>(sum));
    }
    if (residuals.empty()) return Fail(context);

    const auto [least, most] = std::minmax_element(residuals.begin(), residuals.end());
    const auto a = static_cast<float>(*least);
    const auto i = static_cast<float>(*most);
    const auto all = static_cast<std::int32_t>(residuals.size());
    BarList wide = Sweep(a + 10.5f, 10.0f, a + 100.0f, static_cast<std::size_t>(counts.Bars), [&](float t) {
        return FindBarsBelowThreshold(context, residuals, 0, all, t);
    });
    if (wide.size() != static_cast<std::size_t>(counts.Bars)) return Fail(context);
    const BarList spaces = Sweep(i - 10.5f, -10.0f, i - 100.0f, static_cast<std::size_t>(counts.Spaces), [&](float t) {
        return FindSpacesAboveThreshold(context, residuals, 0, all, t);
    });

    wide.insert(wide.end(), spaces.begin(), spaces.end());
    // Every wide bar and every wide space, also for formats with lower-case letters.
    if (wide.size() != static_cast<std::size_t>(counts.Bars + counts.Spaces)) return Fail(context);
    const std::string text = DecodeBothWays(context, std::move(wide));
    if (MatchesBarcodeFormat(context, text)) context.Host.writeLog("--->Found in ParabolaFit39");
    return text;
}
