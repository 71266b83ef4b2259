#pragma once
#include <cstdint>
#include <vector>

// One element of a scan line: a dark bar or a light space. Made from two positions a and b
// along the line: Position = (a + b) / 2, Width = |a - b|, IsDark = (a > b).
struct Bar {
    float Position = 0.0f;    // centre, in profile positions
    float Width = 0.0f;       // never negative
    std::int32_t Level = 0;   // grey level its maker attaches
    bool IsDark = false;
};

using BarList = std::vector<Bar>;

// Strict "less" for the library sorts; equal keys give false both ways.
bool CompareBarWidth(Bar a, Bar b);
bool CompareBarPosition(Bar a, Bar b);
// Same order as CompareBarWidth, by reference, for max_element.
bool BarWidthLess(const Bar& a, const Bar& b);
