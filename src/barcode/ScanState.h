#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "PrescanStore.h"

// The grey values (0..255) of the scan line being read, in order along the line.
using ScanProfile = std::vector<std::int32_t>;
// One ordered map per image row: prescanned column -> grey.
using PrescanRowMap = std::map<std::int32_t, std::uint8_t>;

// The engine's state. KnownY carries over from photo to photo; the rest describes the last
// scan until the next one changes it. The program copies its globals in before a scan and
// back out after it.
struct ScanState {
    std::int32_t KnownY = 0;            // line of the last find; 0 = none known
    std::int32_t GlobalY = 0;           // line being read (row, or column in a vertical pass)
    bool BarcodeFound = false;          // a decoded text matched the format
    std::int32_t FoundRegionStart = 0;  // profile positions of the region of the find
    std::int32_t FoundRegionEnd = 0;
    bool ScanVertical = false;          // the current (or last) pass reads columns
    std::int32_t DebugLine = 0;         // BT128 writes its mark only on this line
    std::string PreviousBarcode;        // kept for the hand-off; the engine does not use it
    ScanProfile Profile;                // the line last read
    PrescanStore PrescanRows;           // the last vertical prescan: [row][column]
};
