#include <algorithm>
#include <cmath>
#include "EdgeFinder.h"
#include "ScanContext.h"

std::int32_t MinimumElementCount(const std::string& format)
{
    return 3 * static_cast<std::int32_t>(format.size()) + 18;
}

ProfilePoint MakeProfilePoint(const ScanContext& context, std::int32_t index)
{
    return {index, context.State.Profile[static_cast<std::size_t>(index)]};
}

float InterpolateEdge(const ScanContext& context, ProfilePoint a, ProfilePoint b)
{
    const ScanProfile& p = context.State.Profile;
    const auto size = static_cast<std::int32_t>(p.size());
    const auto level = static_cast<float>((a.Grey + b.Grey) / 2);
    auto above = [&](std::int32_t i) { return static_cast<float>(p[static_cast<std::size_t>(i)]) > level; };
    std::int32_t f = a.Index;
    while (f < b.Index && f + 1 < size && above(f) == above(f + 1)) ++f;
    // A crossing right at the start of the interval is placed like any other: pinning it to 0.0
    // would stretch two elements to the start of the line.
    if (f + 1 >= size) return static_cast<float>(f);
    const auto here = static_cast<float>(p[static_cast<std::size_t>(f)]);
    const auto next = static_cast<float>(p[static_cast<std::size_t>(f + 1)]);
    if (next == here) return static_cast<float>(f);
    return static_cast<float>(f) + (level - here) / (next - here);
}

Bar MakeEdgeBar(float a, float b, std::int32_t level)
{
    return Bar{(a + b) / 2.0f, std::fabs(a - b), level, a > b};
}

namespace {

// Middle of the samples within 3 grey levels of an extremum (a flat bottom or top).
ProfilePoint FlatCentre(const ScanContext& context, ProfilePoint extremum, bool valley)
{
    const ScanProfile& p = context.State.Profile;
    const auto size = static_cast<std::int32_t>(p.size());
    auto near = [&](std::int32_t i) {
        const std::int32_t grey = p[static_cast<std::size_t>(i)];
        return (valley ? grey - extremum.Grey : extremum.Grey - grey) < 3;
    };
    std::int32_t left = extremum.Index;
    while (left > 0 && near(left)) --left;
    std::int32_t right = extremum.Index;
    while (right < size && near(right)) ++right;
    return MakeProfilePoint(context, (left + right) / 2);
}

// Drops elements from the back while the test holds and more than minCount remain.
template <typename Test>
void TrimBack(BarList& elements, std::ptrdiff_t minCount, Test test)
{
    while (static_cast<std::ptrdiff_t>(elements.size()) > minCount && test(elements)) elements.pop_back();
}

}  // namespace

void FAB(ScanContext& context, BarList& elements, std::int32_t first, std::int32_t last)
{
    context.Host.markLocation("FAB");
    elements.clear();
    const ScanProfile& p = context.State.Profile;
    const auto size = static_cast<std::int32_t>(p.size());
    auto grey = [&p](std::int32_t i) { return p[static_cast<std::size_t>(i)]; };

    std::int32_t darkest = 255;
    std::int32_t lightest = 0;
    for (std::int32_t i = std::max(first, 0); i < std::min(last, size); ++i) {
        darkest = std::min(darkest, grey(i));
        lightest = std::max(lightest, grey(i));
    }
    const std::int32_t mid = (lightest + darkest) / 2;
    const std::int32_t minCount = MinimumElementCount(context.Settings.Format);
    std::int32_t hysteresis = 20;
    // The walk looks back 21 samples before the region.
    if (first < 21 || first > size) return;

    std::int32_t i = first - 20;
    ProfilePoint peak = MakeProfilePoint(context, i);
    float falling = 0.0f;
    float rising = 0.0f;
    // Every cycle moves on by at least one sample; the cap only guards against a stall.
    for (std::int32_t cycle = 0; cycle <= size; ++cycle) {
        --i;
        ProfilePoint lowest = peak;
        while (i < size - 20) {
            if (grey(i) < lowest.Grey) lowest = MakeProfilePoint(context, i);
            if (grey(i) - lowest.Grey > hysteresis) break;
            ++i;
        }
        const ProfilePoint valley = FlatCentre(context, lowest, true);
        falling = InterpolateEdge(context, peak, valley);
        if (!elements.empty()) elements.push_back(MakeEdgeBar(rising, falling, peak.Grey));

        i = valley.Index;
        ProfilePoint highest = valley;
        while (i < size - 20) {
            if (grey(i) > highest.Grey) highest = MakeProfilePoint(context, i);
            if (highest.Grey - grey(i) > hysteresis) break;
            ++i;
        }
        peak = highest;
        const ProfilePoint peakCentre = FlatCentre(context, peak, false);
        rising = InterpolateEdge(context, valley, peakCentre);
        elements.push_back(MakeEdgeBar(rising, falling, valley.Grey));

        hysteresis = std::clamp((peak.Grey - valley.Grey) / 3, 20, 50);
        if (i >= size - 20 || i >= last + 20) break;
    }

    if (static_cast<std::int32_t>(elements.size()) < minCount) return;

    std::stable_sort(elements.begin(), elements.end(), CompareBarWidth);
    const auto median = static_cast<std::int32_t>(elements[elements.size() / 2].Width);
    TrimBack(elements, minCount, [&](const BarList& e) { return e.back().Width > 5.0f * static_cast<float>(median); });
    std::stable_sort(elements.begin(), elements.end(), CompareBarPosition);
    TrimBack(elements, minCount, [](const BarList& e) { return !e.back().IsDark; });
    std::reverse(elements.begin(), elements.end());
    TrimBack(elements, minCount, [](const BarList& e) { return e.back().Width > 10.0f * e[e.size() - 4].Width; });
    TrimBack(elements, minCount, [](const BarList& e) { return !e.back().IsDark; });
    // Specks in the quiet zone before the symbol: bars lighter than the region's middle grey
    // go here as they do at the right end, each with the light element after it.
    while (static_cast<std::ptrdiff_t>(elements.size()) > minCount && elements.back().IsDark && elements.back().Level > mid) {
        elements.pop_back();
        TrimBack(elements, minCount, [](const BarList& e) { return !e.back().IsDark; });
    }
    std::reverse(elements.begin(), elements.end());
    TrimBack(elements, minCount, [&](const BarList& e) { return e.back().IsDark && e.back().Level > mid; });
}
