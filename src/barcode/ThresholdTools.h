#pragma once
#include <cstdint>
#include <vector>
#include "Bar.h"

struct ScanContext;

// An element between two threshold crossings a and b: centre, width, IsDark = a > b, and the
// grey of profile at floor(centre) (0 outside it).
Bar MakeThresholdBar(const std::vector<std::int32_t>& profile, float a, float b);

// Dark runs of profile below threshold between positions from and to (not included), in order.
// A bar far (over 100) beyond the one before it starts the list anew, until the list holds as
// many bars as a barcode of the format has wide ones.
BarList FindBarsBelowThreshold(const ScanContext& context, const std::vector<std::int32_t>& profile,
                               std::int32_t from, std::int32_t to, float threshold);

// Light runs above threshold, at most as many as the expected wide spaces: outsize end runs
// (quiet zones) are dropped, and when more remain only the widest are kept if they stand out.
BarList FindSpacesAboveThreshold(const ScanContext& context, const std::vector<std::int32_t>& profile,
                                 std::int32_t from, std::int32_t to, float threshold);
