#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "Bar.h"

struct ScanContext;

// How many wide bars and wide spaces a barcode of the format holds: start, one character per
// format character and stop, each with two wide bars and one wide space, plus a '+' shift with
// three wide spaces for every lower-case letter.
struct Code39WideCounts {
    std::int32_t Bars = 0;
    std::int32_t Spaces = 0;
};
Code39WideCounts ExpectedWideCounts(const std::string& format);

// Sum of the digit values of a width-digit text.
int PatternWidthSum(std::string_view pattern);
// Sum over nine positions of the difference of the two digits: 1 = one element one step off.
int PatternDistance(std::string_view a, std::string_view b);

// Decodes a width-digit string (start character first) into as many characters as the format
// has. The stop character must follow the last one. Returns the text, matched or not, with
// State.BarcodeFound set to whether it matches the format; "" on any failure.
std::string DecodeCode39(ScanContext& context, const std::string& digits);

// Rebuilds the narrow elements between the wide ones of a wide-element list (ascending, or
// descending for a barcode upside down) from their distances, and decodes the digits.
std::string BandSToResults(ScanContext& context, const BarList& wide);

// Re-reads State.Profile around an ascending wide-element list at the grey level of the start
// character, marks an element wide where the next wide element lies within it, and decodes the
// digits forward, then reversed.
std::string WideFlagsToWidths(ScanContext& context, const BarList& wide);
