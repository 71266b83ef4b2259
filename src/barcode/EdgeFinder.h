#pragma once
#include <cstdint>
#include <string>
#include "Bar.h"

struct ScanContext;

// A sample of the profile: its index and its grey.
struct ProfilePoint {
    std::int32_t Index = 0;
    std::int32_t Grey = 0;
};

// Least element count of a barcode for this format: 3 x its length + 18.
std::int32_t MinimumElementCount(const std::string& format);

ProfilePoint MakeProfilePoint(const ScanContext& context, std::int32_t index);
// Where the profile crosses the mean grey of a and b, between samples; a.Index < b.Index.
float InterpolateEdge(const ScanContext& context, ProfilePoint a, ProfilePoint b);
Bar MakeEdgeBar(float a, float b, std::int32_t level);
// "Bars after Fall": the elements of the region first..last of State.Profile, edges placed
// between samples, trimmed at both ends and by width, left to right.
void FAB(ScanContext& context, BarList& elements, std::int32_t first, std::int32_t last);
