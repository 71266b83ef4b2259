#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Bar.h"

struct ScanContext;

// Contrast region of a scan line, as profile positions.
struct ScanRegion {
    std::int32_t Start = 0;
    std::int32_t End = 0;
    bool operator==(const ScanRegion&) const = default;
};

// Rebuilds State.Profile from line State.GlobalY (a row of the picture, or a column gathered
// from State.PrescanRows in a vertical pass) and decodes it. Returns the text found or "".
std::string ReadScanLine(ScanContext& context);
// Finds the contrast regions of State.Profile and runs the finders of the chosen code on them
// in order; the first text that matches the format wins. elements is the caller's work list.
std::string DecodeScanLine(ScanContext& context, BarList& elements);
// The stretches of a profile with enough contrast and length to hold a barcode.
std::vector<ScanRegion> FindContrastRegions(const std::vector<std::int32_t>& profile);
