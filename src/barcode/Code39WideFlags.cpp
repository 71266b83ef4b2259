// Width digits read from the grey profile itself, guided by the wide elements.
#include <algorithm>
#include <cmath>
#include "Code39.h"
#include "ScanContext.h"

namespace {

// How far before the first and after the last wide element the walk looks.
constexpr float WalkMargin = 50.0f;

}  // namespace

std::string WideFlagsToWidths(ScanContext& context, const BarList& wide)
{
    const auto fail = [&context]() {
        context.State.BarcodeFound = false;
        return std::string();
    };
    if (wide.size() < 3) return fail();

    const ScanProfile& p = context.State.Profile;
    const auto size = static_cast<std::int64_t>(p.size());
    // Elements 0 and 2 are the start's wide space and its second wide bar: midway is the level
    // between light and dark.
    const std::int64_t level = (static_cast<std::int64_t>(wide[0].Level) + wide[2].Level) / 2;

    const float first = std::trunc(wide[0].Position - WalkMargin);
    const float end = wide.back().Position + WalkMargin;
    if (!std::isfinite(first) || first < 0.0f) return fail();
    if (!(end > first) || first >= static_cast<float>(size)) return fail();  // nothing to walk

    std::string digits;
    std::size_t next = 0;  // the next wide element not yet matched
    const auto digitFor = [&](std::int64_t elementEnd) {
        if (next < wide.size() && wide[next].Position <= static_cast<float>(elementEnd)) {
            ++next;
            return '2';
        }
        return '1';
    };

    // Running out of profile ends the walk like passing the end does: a line that is light
    // from the stop character to its end still holds the whole barcode, and digits cut short by
    // the profile's end fail in the decoding.
    std::int64_t x = static_cast<std::int64_t>(first);
    while (end > static_cast<float>(x)) {
        // Next fall to dark: a bar begins after sample x.
        while (x + 1 < size && !(p[x] >= level && p[x + 1] <= level)) ++x;
        if (x + 1 >= size || static_cast<float>(x) > end) break;
        const std::int64_t barStart = x;
        if (!digits.empty()) digits += digitFor(barStart);  // the space that ends here
        ++x;
        // Next rise to light: the bar ends at sample x.
        while (x + 1 < size && !(p[x] <= level && p[x + 1] >= level)) ++x;
        if (x + 1 >= size || static_cast<float>(x) > end) break;
        digits += digitFor(x);
        ++x;
    }

    std::string text = DecodeCode39(context, digits);
    if (context.State.BarcodeFound) return text;
    std::reverse(digits.begin(), digits.end());
    return DecodeCode39(context, digits);
}
