// libFuzzer entry: arbitrary scan-line profiles (and element lists) through the line decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Code39.h"
#include "NullScanHost.h"
#include "Processimage.h"

namespace {

const char* const kFormats[] = {"QZX0######", "", "AB", "######", "@@@@@@@@@@@@@@@@@@@@@@@@", "?",
                                "A*#", "QZX0#####", "QZXab#", "a"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    NullScanHost host;
    ScanSettings settings;
    ScanState state;
    settings.Format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    settings.CodeType = static_cast<BarcodeType>(static_cast<int>((data[0] >> 3) % 3) - 1);
    state.GlobalY = 340 + data[1] % 100;
    state.DebugLine = 400;
    ScanContext context{host, settings, state};
    const std::uint8_t* rest = data + 3;
    const std::size_t count = size - 3;

    if (data[2] & 1) {
        // Element widths straight into the Code 128 reader, four bytes a float, bar first.
        BarList elements;
        float position = 0.0f;
        for (std::size_t i = 0; i + 4 <= count; i += 4) {
            float width;
            std::memcpy(&width, rest + i, sizeof width);
            elements.push_back(Bar{position, width, 0, elements.size() % 2 == 0});
            position += 1.0f;
        }
        New128(context, elements);
        BT128(context, elements);
        return 0;
    }
    if (data[2] & 2) {
        // Positions and widths straight into the Code 39 readers of element lists, eight bytes an
        // element; the same bytes are the profile that WideFlagsToWidths walks.
        BarList elements;
        for (std::size_t i = 0; i + 8 <= count; i += 8) {
            float position;
            float width;
            std::memcpy(&position, rest + i, sizeof position);
            std::memcpy(&width, rest + i + 4, sizeof width);
            elements.push_back(Bar{position, width, rest[i], (rest[i + 4] & 1) != 0});
        }
        state.Profile.assign(rest, rest + count);
        BandSToResults(context, elements);
        WideFlagsToWidths(context, elements);
        WideFinder(context, elements);
        return 0;
    }
    // Every byte a grey sample; a run of the byte 0xFF doubles as a long quiet stretch.
    state.Profile.assign(rest, rest + count);
    BarList elements;
    DecodeScanLine(context, elements);
    return 0;
}
