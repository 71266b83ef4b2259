#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include "Bar.h"

struct ScanContext;

// Bar and space widths in modules of the Code 128 symbols 0..105 (105 is Start C);
// Stop (106) is never read.
extern const std::array<std::string_view, 106> Code128Patterns;
// The code set B character of each value; "X" where there is none to show.
extern const std::array<std::string_view, 106> Code128Chars;

inline constexpr std::int32_t Code128StartA = 103;
inline constexpr std::int32_t Code128StartB = 104;
inline constexpr std::int32_t Code128StartC = 105;
inline constexpr std::int32_t Code128CodeC = 99;
inline constexpr std::int32_t Code128CodeB = 100;

// Value and text of a six-digit pattern; "!" (value untouched) when no symbol has it.
// In code set C the text is the value's decimal digits, at least two.
std::string LookupCode128(const std::string& pattern, bool codeSetC, std::int32_t& value);

// Rounds the six widths of one symbol to module counts that add up to 11 with an even bar sum.
// Returns the counts written as digits; a count outside 1..4 makes a pattern of no symbol.
std::string QuantiseSymbol128(const float widths[6], float barModule, float spaceModule,
                              std::int32_t counts[6]);

// Decodes an element list that starts with a start symbol; "" and BarcodeFound false on failure.
std::string BT128(ScanContext& context, BarList elements);
// Aligns FAB's list on the start symbol, scales it to modules and decodes it forward, then reversed.
std::string New128(ScanContext& context, BarList elements);
