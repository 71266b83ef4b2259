/*
 * Turns six measured element widths into a Code 128 width pattern, and a pattern into its symbol
 * value and text. QuantiseSymbol128 scales bars and spaces by their own module, rounds each to a
 * count capped at 4, then moves single modules by rounding residual until the counts sum to 11.
 * When the bar counts sum to an odd number, it also raises one entry and lowers another.
 * LookupCode128 matches the digit string against the table index by index.
 */
#include <cmath>
#include "Code128.h"

std::string LookupCode128(const std::string& pattern, bool codeSetC, std::int32_t& value)
{
    for (std::size_t v = 0; v < Code128Patterns.size(); ++v) {
        if (Code128Patterns[v] != pattern) continue;
        value = static_cast<std::int32_t>(v);
        if (!codeSetC) return std::string(Code128Chars[v]);
        std::string digits = std::to_string(v);
        // In code set C a single-digit value is padded, so value 5 gives "05".
        return digits.size() == 1 ? "0" + digits : digits;
    }
    // No entry matches: value is left as it was.
    return "!";
}

namespace {

// The entry to lower: greatest residual above 0 among counts above 1, first on a tie.
int PickToLower(const std::int32_t counts[6], const float residuals[6])
{
    int pick = -1;
    for (int e = 0; e < 6; ++e) {
        if (counts[e] > 1 && residuals[e] > 0.0f && (pick < 0 || residuals[e] > residuals[pick])) pick = e;
    }
    // With no qualifying entry, entry 0 is used.
    return pick < 0 ? 0 : pick;
}

// The entry to raise: smallest residual below 1 among counts below 6, first on a tie.
int PickToRaise(const std::int32_t counts[6], const float residuals[6])
{
    int pick = -1;
    for (int e = 0; e < 6; ++e) {
        if (counts[e] < 6 && residuals[e] < 1.0f && (pick < 0 || residuals[e] < residuals[pick])) pick = e;
    }
    return pick < 0 ? 0 : pick;
}

}  // namespace

std::string QuantiseSymbol128(const float widths[6], float barModule, float spaceModule, std::int32_t counts[6])
{
    if (!std::isfinite(barModule) || !std::isfinite(spaceModule) || barModule <= 0.0f || spaceModule <= 0.0f) return {};
    float residuals[6];
    std::int32_t barSum = 0;
    std::int32_t total = 0;
    for (int e = 0; e < 6; ++e) {
        float scaled = widths[e] / ((e % 2 == 0) ? barModule : spaceModule);
        // No NaN or infinity may reach the conversion to a count.
        if (!std::isfinite(scaled) || scaled < 0.0f) return {};
        if (scaled > 4.0f) scaled = 4.0f;
        counts[e] = static_cast<std::int32_t>(std::lround(scaled));
        // For example, scaled 2.6 rounds to 3 with residual 0.4; the largest residual is lowered
        // first.
        residuals[e] = static_cast<float>(counts[e]) - scaled;
        if (e % 2 == 0) barSum += counts[e];
        total += counts[e];
    }
    while (total > 11) {
        const int e = PickToLower(counts, residuals);
        --counts[e];
        // A residual of -1 keeps this entry from being lowered again.
        residuals[e] = -1.0f;
        if (e % 2 == 0) --barSum;
        --total;
    }
    while (total < 11) {
        const int e = PickToRaise(counts, residuals);
        ++counts[e];
        // A residual of 1 keeps this entry from being raised again.
        residuals[e] = 1.0f;
        if (e % 2 == 0) ++barSum;
        ++total;
    }
    if (barSum % 2 != 0) {
        const int up = PickToRaise(counts, residuals);
        ++counts[up];
        // Zero keeps the entry just raised from being picked to lower next.
        residuals[up] = 0.0f;
        const int down = PickToLower(counts, residuals);
        --counts[down];
    }
    std::string pattern;
    for (int e = 0; e < 6; ++e) pattern += std::to_string(counts[e]);
    return pattern;
}
