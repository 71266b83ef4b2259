#pragma once
#include <cstdint>
#include <string>
#include "Bar.h"

struct ScanContext;

// The Code 39 finders of the line decoder. Each returns the text read or "" and leaves
// State.BarcodeFound set to whether the text matches the format.
std::string RL39(ScanContext& context, std::int32_t start, std::int32_t end);
std::string ParabolaFit39(ScanContext& context, std::int32_t start, std::int32_t end);
std::string WideFinder(ScanContext& context, BarList elements);
