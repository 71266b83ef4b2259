#include "ScanContext.h"
#include "ScanLine.h"

std::string ReadScanLine(ScanContext& context)
{
    ScanState& state = context.State;
    const GreyImageView& image = context.Image;
    state.Profile.clear();
    context.Host.processMessages();

    if (!state.ScanVertical) {
        if (state.GlobalY > image.Height - 2 || state.GlobalY < 2 || image.empty()) return {};
        // The first and last pixels of a row are left out.
        const std::uint8_t* row = image.row(state.GlobalY);
        for (std::int32_t x = 1; x <= image.Width - 2; ++x) state.Profile.push_back(row[x]);
    } else {
        if (state.GlobalY == 0) return {};
        // Columns come from the prescan; a column the prescan left out reads as 0.
        for (std::int32_t r = 0; r < image.Height; ++r) {
            if (static_cast<std::size_t>(r) < state.PrescanRows.size())
                state.Profile.push_back(state.PrescanRows[static_cast<std::size_t>(r)][state.GlobalY]);
            else
                state.Profile.push_back(0);
        }
    }
    BarList elements;
    return DecodeScanLine(context, elements);
}
