#include <algorithm>
#include <cmath>
#include "BarcodeFormat.h"
#include "Code128.h"
#include "EdgeFinder.h"
#include "ScanContext.h"

namespace {

bool UsableModule(float module) { return std::isfinite(module) && module > 0.0f; }

// Start A and Start B hold 4 bar and 7 space modules; Start C ("211232") 6 and 5.
constexpr float kStartABBarModules = 4.0f;
constexpr float kStartABSpaceModules = 7.0f;
constexpr float kStartCBarModules = 6.0f;
constexpr float kStartCSpaceModules = 5.0f;
// The first six elements of the stop pattern "2331112".
constexpr std::string_view kStopHead = "233111";

// Whether the first six elements read as Start C when scaled by Start C's own module sums.
bool StartsWithStartC(const BarList& elements)
{
    if (elements.size() < 6) return false;
    const float widths[6] = {elements[0].Width, elements[1].Width, elements[2].Width,
                             elements[3].Width, elements[4].Width, elements[5].Width};
    const float barModule = (widths[0] + widths[2] + widths[4]) / kStartCBarModules;
    const float spaceModule = (widths[1] + widths[3] + widths[5]) / kStartCSpaceModules;
    if (!UsableModule(barModule) || !UsableModule(spaceModule)) return false;
    std::int32_t counts[6];
    return QuantiseSymbol128(widths, barModule, spaceModule, counts) == Code128Patterns[Code128StartC];
}

std::string FailRead(ScanContext& context)
{
    context.State.BarcodeFound = false;
    return {};
}

// Sum of the bar digits (0, 2, 4) or space digits (1, 3, 5) of a pattern.
float DigitSum(std::string_view pattern, int parity)
{
    float sum = 0.0f;
    for (std::size_t e = static_cast<std::size_t>(parity); e < pattern.size(); e += 2) sum += static_cast<float>(pattern[e] - '0');
    return sum;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string BT128(ScanContext& context, BarList elements)
{
    context.State.BarcodeFound = false;
    const std::string& format = context.Settings.Format;
    const auto count = static_cast<std::ptrdiff_t>(elements.size());
    if (count < 6) return {};

    const bool startC = StartsWithStartC(elements);
    float barModule = (elements[0].Width + elements[2].Width + elements[4].Width) /
                      (startC ? kStartCBarModules : kStartABBarModules);
    float spaceModule = (elements[1].Width + elements[3].Width + elements[5].Width) /
                        (startC ? kStartCSpaceModules : kStartABSpaceModules);
    // Checked modulo 103 as it grows: long runs of switch symbols must not overflow it.
    std::int64_t checkSum = 0;
    bool codeSetC = false;
    std::string text;
    if (context.State.GlobalY == context.State.DebugLine) context.Host.markLocation("BT128");

    for (std::ptrdiff_t s = 0;; ++s) {
        if (!UsableModule(barModule) || !UsableModule(spaceModule)) return FailRead(context);
        const std::ptrdiff_t first = 6 * s;
        float widths[6];
        for (int e = 0; e < 6; ++e) widths[e] = elements[static_cast<std::size_t>(first + e)].Width;
        std::int32_t counts[6];
        const std::string pattern = QuantiseSymbol128(widths, barModule, spaceModule, counts);

        // A symbol that reads as the format's literal letter at its place sharpens the modules.
        if (s > 0) {
            std::int32_t ignored = 0;
            const std::string asB = LookupCode128(pattern, false, ignored);
            const std::string expected = static_cast<std::size_t>(s) <= format.size()
                                             ? format.substr(static_cast<std::size_t>(s - 1), 1)
                                             : std::string();
            const std::int32_t barCounts = counts[0] + counts[2] + counts[4];
            const std::int32_t spaceCounts = counts[1] + counts[3] + counts[5];
            if (asB == expected && barCounts > 0 && spaceCounts > 0) {
                barModule = (barModule + (widths[0] + widths[2] + widths[4]) / static_cast<float>(barCounts)) / 2.0f;
                spaceModule = (spaceModule + (widths[1] + widths[3] + widths[5]) / static_cast<float>(spaceCounts)) / 2.0f;
            }
        }

        const std::int64_t weight = s <= 1 ? 1 : s;
        std::int32_t value = -1;
        const std::string symbolText = LookupCode128(pattern, codeSetC, value);
        const bool found = value >= 0;

        // Once the text is as long as the format, the next symbol is the check symbol.
        if (text.size() == format.size()) {
            if (!found || value != checkSum % 103) return FailRead(context);
            // A longer label passes the check one time in 103 when its next symbol happens to
            // equal the sum so far. Where the list goes on, the stop pattern must come next.
            if (count - (first + 6) >= 6) {
                float stop[6];
                for (int e = 0; e < 6; ++e) stop[e] = elements[static_cast<std::size_t>(first + 6 + e)].Width;
                std::int32_t stopCounts[6];
                if (QuantiseSymbol128(stop, barModule, spaceModule, stopCounts) != kStopHead) return FailRead(context);
            }
            context.State.BarcodeFound = true;
            return text;
        }
        if (!found) return FailRead(context);
        checkSum = (checkSum + weight % 103 * value) % 103;

        if (pattern == Code128Patterns[Code128CodeC] && !codeSetC) {
            codeSetC = true;
        } else if (pattern == Code128Patterns[Code128StartC]) {
            codeSetC = true;
        } else if (pattern == Code128Patterns[Code128StartB] || pattern == Code128Patterns[Code128CodeB] ||
                   pattern == Code128Patterns[Code128StartA]) {
            codeSetC = false;
        } else {
            text += symbolText;
        }

        if (count - (first + 6) < 6) {
            context.Host.markLocation("BT128-10");
            return FailRead(context);
        }
    }
}

namespace {

// Aligns a list on its start symbol and scales its widths to modules: bars and spaces each by
// their own factor, which takes out the ink spread of the print. False when too little is left.
bool PrepareForDecoding(const std::string& format, BarList& elements)
{
    const std::ptrdiff_t minCount = MinimumElementCount(format);
    auto size = [&elements] { return static_cast<std::ptrdiff_t>(elements.size()); };
    if (size() < minCount) return false;

    // Leading junk: a first element that is the widest of the first twelve is not the start
    // symbol. The count is tested on every turn so a list of falling widths stops at minCount.
    auto widestOfFirstTwelve = [&elements] {
        const auto end = elements.begin() + std::min<std::ptrdiff_t>(12, static_cast<std::ptrdiff_t>(elements.size()));
        return std::max_element(elements.begin(), end, BarWidthLess);
    };
    auto widest = widestOfFirstTwelve();
    while (size() >= minCount && widest == elements.begin()) {
        elements.erase(elements.begin());
        if (size() < minCount) return false;
        widest = widestOfFirstTwelve();
    }
    const float widestWidth = widest->Width;

    const bool startC = StartsWithStartC(elements);
    std::ptrdiff_t letters = 0;
    float barModules = kStartCBarModules;
    float spaceModules = kStartCSpaceModules;
    if (!startC) {
        // Align on the 4-module space of Start B (element 5) or Start A (element 3).
        while (elements[3].Width != widestWidth && elements[5].Width != widestWidth && size() > minCount)
            elements.erase(elements.begin());
        // The format's leading letters tell which symbols follow the start: their module sums
        // make the scale firmer than the start symbol alone.
        barModules = kStartABBarModules;
        spaceModules = kStartABSpaceModules;
        while (static_cast<std::size_t>(letters) < format.size() && IsAsciiLetter(format[static_cast<std::size_t>(letters)])) {
            const auto letter = std::string_view(&format[static_cast<std::size_t>(letters)], 1);
            const auto entry = std::find(Code128Chars.begin(), Code128Chars.end(), letter);
            const std::string_view pattern = Code128Patterns[static_cast<std::size_t>(entry - Code128Chars.begin())];
            barModules += DigitSum(pattern, 0);
            spaceModules += DigitSum(pattern, 1);
            ++letters;
        }
    }

    const std::ptrdiff_t measured = 6 * letters + 6;
    if (measured > size()) return false;
    float barWidths = 0.0f;
    float spaceWidths = 0.0f;
    for (std::ptrdiff_t i = 0; i < measured; ++i) (i % 2 == 0 ? barWidths : spaceWidths) += elements[static_cast<std::size_t>(i)].Width;
    // A zero, infinite or NaN sum would carry NaN into the quantiser's conversions.
    if (!UsableModule(barWidths) || !UsableModule(spaceWidths)) return false;
    const float barScale = barModules / barWidths;
    const float spaceScale = spaceModules / spaceWidths;
    for (std::size_t i = 0; i < elements.size(); ++i) elements[i].Width *= (i % 2 == 0 ? barScale : spaceScale);

    // Trailing junk: the quiet zone or a stray mark after the stop pattern.
    while (size() > minCount) {
        const float ratio = elements[elements.size() - 1].Width / elements[elements.size() - 2].Width;
        if (!(ratio > 2.5f || ratio < 1.0f)) break;
        elements.pop_back();
    }
    return true;
}

}  // namespace

std::string New128(ScanContext& context, BarList elements)
{
    context.State.BarcodeFound = false;
    if (static_cast<std::int32_t>(elements.size()) < MinimumElementCount(context.Settings.Format)) return {};

    BarList forward = elements;
    std::string text;
    if (PrepareForDecoding(context.Settings.Format, forward)) text = BT128(context, forward);
    if (MatchesBarcodeFormat(context, text)) return text;

    // Upside down: the reversed list is aligned and scaled from its own start symbol. Scales
    // taken from the stop end would be wrong for bars against spaces and cut the start's first
    // bar as trailing junk.
    std::reverse(elements.begin(), elements.end());
    text.clear();
    if (PrepareForDecoding(context.Settings.Format, elements)) text = BT128(context, elements);
    context.Host.markLocation("NCR-3");
    MatchesBarcodeFormat(context, text);
    return text;
}
