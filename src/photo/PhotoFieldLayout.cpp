#include "PhotoFieldLayout.h"

#include "Globals.h"

namespace {

// The scale is kept in single precision, so the truncated sizes match the window's design.
float Scale(int windowWidth) { return static_cast<float>(windowWidth / 1120.0); }

PhotoRowLayout Common(int windowWidth)
{
    const float scale = Scale(windowWidth);
    PhotoRowLayout layout;
    layout.RowStep = static_cast<int>(scale * 30);
    layout.EntryHeight = static_cast<int>(scale * 18);
    layout.EntryWidth = windowWidth - layout.EntryLeft - 15;
    return layout;
}

}  // namespace

PhotoRowLayout ConstructionRowLayout(int windowWidth, int selectedCount)
{
    PhotoRowLayout layout = Common(windowWidth);
    layout.FirstRowTop = static_cast<int>(Scale(windowWidth) * 65);
    // In extended precision with the double nearest 19.2 (just below it): a step of 30 with
    // 24 fields gives 23, not 24.
    if (selectedCount >= 19)
        layout.RowStep = static_cast<int>(static_cast<long double>(layout.RowStep) * 19.2 / selectedCount);
    return layout;
}

PhotoRowLayout RelayoutRowLayout(int windowWidth, int selectedCount)
{
    PhotoRowLayout layout = Common(windowWidth);
    layout.FirstRowTop = static_cast<int>(Scale(windowWidth) * 60);
    if (selectedCount >= 19) layout.RowStep = layout.RowStep * 18 / selectedCount;
    return layout;
}

int FieldRow(const std::vector<bool>& selected, int field)
{
    int row = 0;
    for (int i = 0; i < field && i < static_cast<int>(selected.size()); ++i)
        if (selected[static_cast<std::size_t>(i)]) ++row;
    return row;
}

int FieldRow(int field) { return FieldRow(SelectedFields(), field); }

std::vector<bool> SelectedFields()
{
    std::vector<bool> selected;
    selected.reserve(FieldTable.size());
    for (const FieldRecord& record : FieldTable) selected.push_back(record.Selected);
    return selected;
}
