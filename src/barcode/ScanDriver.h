#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "ScanContext.h"

// What a scan gives its caller. The caller makes the hand-off to the data-entry window
// (HandOffScanResult) with Text when HandOff is set; a tiny photo is not handed on, nor one whose
// scan the run flag ended before a label was found.
struct ScanResult {
    bool HandOff = false;
    bool Stopped = false;        // the run flag went off: the scan ended at once, nothing found
    std::string Text;            // the catalog number found, or ""
    std::int32_t LinesRead = 0;  // lines given to ReadScanLine
};

// Finds the barcode of the photo in context.Image: shows the photo, lists the scan lines,
// prescans the listed columns for a vertical pass, reads line after line until a decoded
// text matches the format, and falls back from horizontal to vertical for "Both". Reads the
// settings; reads and writes context.State (KnownY carries over to the next photo).
ScanResult ScanImageForBarcode(ScanContext& context);

// The scan-line list of one orientation pass over an extent (rows: the height; columns: the
// width) for a picture `height` pixels high: the band around knownY first, then the whole
// extent at the full step, then at a third and two thirds of a step.
std::vector<std::int32_t> ListScanLines(std::int32_t extent, std::int32_t height, std::int32_t knownY);
