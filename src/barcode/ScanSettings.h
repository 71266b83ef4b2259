#pragma once
#include <cstdint>
#include <string>

// Item indexes of the main window's orientation radio group; -1 or any other value is possible
// (nothing chosen) and is passed on as it is.
enum class ScanOrientation : int { Horizontal = 0, Vertical = 1, Both = 2, NoScan = 3 };
// Item indexes of the code-type radio group; -1 when nothing is chosen.
enum class BarcodeType : int { None = -1, Code39 = 0, Code128 = 1 };

// What one scan reads of the settings, read once from the controls before the scan starts.
struct ScanSettings {
    ScanOrientation Orientation = ScanOrientation::Horizontal;
    BarcodeType CodeType = BarcodeType::Code128;
    std::string Format = "QZX0######";  // catalog-number format ('#' digit, '@' letter, '?' any)
    std::int32_t LastYWindow = 100;
};
