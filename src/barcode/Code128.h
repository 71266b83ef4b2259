#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include "Bar.h"
#include "Code128Tables.h"

struct ScanContext;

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
