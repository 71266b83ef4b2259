/*
 * Checks the Code 128 tables and quantiser in isolation. Every entry of Code128Patterns is held to
 * structural rules. LookupCode128 is run on fixed patterns in code set B and code set C.
 * QuantiseSymbol128 turns six measured widths and bar and space module sizes into integer module
 * counts, and the test expects those counts to sum to 11.
 */
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include "Code128.h"

namespace {

TEST(Code128Tables, EverySymbolHasElevenModulesAnEvenBarSumAndItsOwnPattern)
{
    // insert().second is false for a pattern already seen, which flags a repeated table entry.
    std::set<std::string_view> seen;
    for (std::size_t v = 0; v < Code128Patterns.size(); ++v) {
        const auto p = Code128Patterns[v];
        // Exactly six digits: the seven-digit pattern used after the check symbol is not a table
        // entry, and the lookup test expects it to miss.
        ASSERT_EQ(p.size(), 6u) << v;
        int sum = 0;
        for (char c : p) {
            ASSERT_TRUE(c >= '1' && c <= '4') << v;
            sum += c - '0';
        }
        EXPECT_EQ(sum, 11) << v;
        // Subtracting 3 × '0' turns the three bar digits into module counts. For "211214" this
        // gives 2 + 1 + 1 = 4, which is even.
        EXPECT_EQ((p[0] + p[2] + p[4] - 3 * '0') % 2, 0) << v;
        EXPECT_TRUE(seen.insert(p).second) << "pattern of " << v << " repeats";
    }
}

struct LookupCase {
    std::string pattern;
    bool codeSetC;
    std::string text;
    std::int32_t value;  // -1: not found, value left untouched
};

TEST(Code128Tables, LookupGivesValueAndTextOfTheCodeSet)
{
    // In code set C, values below 100 read as two digits with a leading zero (8 gives "08"), while
    // values from 100 up read as their decimal number. The last four patterns have seven digits,
    // six modules, no digits and five digits, and each must miss.
    const LookupCase cases[] = {
        {"212222", false, " ", 0},    {"222122", false, "!", 1},   {"222221", false, "X", 2},
        {"122312", false, "X", 7},    {"112232", false, "X", 12},  {"123122", false, "0", 16},
        {"321221", false, ":", 26},   {"312212", false, ";", 27},  {"111323", false, "A", 33},
        {"331121", false, "X", 56},   {"314111", false, "X", 60},  {"121124", false, "a", 65},
        {"214121", false, "z", 90},   {"131141", false, "X", 94},  {"411311", false, "X", 98},
        {"113141", false, "X", 99},   {"311141", false, "X", 101}, {"411131", false, "X", 102},
        {"211412", false, "X", 103},  {"211214", false, "X", 104}, {"211232", false, "X", 105},
        {"212222", true, "00", 0},    {"132212", true, "08", 8},   {"221213", true, "09", 9},
        {"221312", true, "10", 10},   {"113141", true, "99", 99},  {"311141", true, "101", 101},
        {"411131", true, "102", 102}, {"211232", true, "105", 105},
        {"2331112", false, "!", -1},  {"111111", false, "!", -1},  {"", true, "!", -1},
        {"21222", false, "!", -1},
    };
    for (const auto& c : cases) {
        // Starting at -1 lets the check see that a miss leaves value untouched.
        std::int32_t value = -1;
        EXPECT_EQ(LookupCode128(c.pattern, c.codeSetC, value), c.text) << c.pattern;
        EXPECT_EQ(value, c.value) << c.pattern;
    }
}

struct QuantiseCase {
    float widths[6];
    float bar;
    float space;
    std::string pattern;
};

TEST(Code128Quantiser, RoundsToElevenModulesWithAnEvenBarSum)
{
    // In the second case dividing by 3 gives 2.1, 0.93, 1.03, 2.07, 0.97 and 4.03. These round to
    // 2, 1, 1, 2, 1, 4, which already make 11 modules.
    const QuantiseCase cases[] = {
        {{2, 1, 1, 2, 1, 4}, 1, 1, "211214"},              // exact
        {{6.3f, 2.8f, 3.1f, 6.2f, 2.9f, 12.1f}, 3, 3, "211214"},
        {{1.5f, 1, 1, 2, 1, 4}, 1, 1, "211214"},          // 1.5 rounds up to 2
        {{2.5f, 1, 1, 2, 1, 4}, 1, 1, "211214"},          // 3 too many: the 0.5 residual goes back down
        {{2, 1, 1, 2, 1, 9}, 1, 1, "211214"},             // capped at 4
        {{2.4f, 1.4f, 1.4f, 2.4f, 1.4f, 4}, 1, 1, "211214"},  // all round down, sum 11 already
        {{1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f}, 1, 1, "212222"}, // 12 lowered once, bars made even
        {{1, 1, 1, 1, 1, 1}, 1, 1, "222221"},             // 6 raised five times, first come first
        {{0.2f, 1, 1, 2, 1, 4}, 1, 1, "112214"},          // a bar rounded to 0 is raised, parity moves a module
        {{0.1f, 0.1f, 4, 4, 0.1f, 4}, 1, 1, "-104404"},   // no count to lower: entry 0 goes below 1
        {{2, 3, 3, 1, 1, 1}, 1, 1, "233111"},             // bars 6, spaces 5: as measured
    };
    for (const auto& c : cases) {
        std::int32_t counts[6];
        const std::string pattern = QuantiseSymbol128(c.widths, c.bar, c.space, counts);
        EXPECT_EQ(pattern, c.pattern) << c.widths[0] << " " << c.widths[1] << " " << c.widths[2] << " " << c.widths[3]
                                      << " " << c.widths[4] << " " << c.widths[5];
        int total = 0;
        for (int e = 0; e < 6; ++e) total += counts[e];
        // The sum of 11 is checked for every case, including the last two, whose patterns break
        // the table rules.
        EXPECT_EQ(total, 11);
    }
}

TEST(Code128Quantiser, ZeroOrNonFiniteModulesGiveNoPattern)
{
    const float widths[6] = {2, 1, 1, 2, 1, 4};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A module size that is zero, NaN or infinite, on either the bar or the space side, must give
    // an empty pattern.
    for (auto [bar, space] : {std::pair{0.0f, 1.0f}, {1.0f, 0.0f}, {nan, 1.0f}, {1.0f, inf}}) {
        std::int32_t counts[6];
        EXPECT_EQ(QuantiseSymbol128(widths, bar, space, counts), "") << bar << " " << space;
    }
    const float nanWidths[6] = {2, nan, 1, 2, 1, 4};
    std::int32_t counts[6];
    EXPECT_EQ(QuantiseSymbol128(nanWidths, 1, 1, counts), "");
}

}  // namespace
