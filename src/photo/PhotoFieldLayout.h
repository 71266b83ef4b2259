#pragma once
// Where the data-entry window puts its field rows: a pure function of the window's outer
// width and the selected fields, so it can be checked without a screen.
#include <vector>

// The window's outer width at its widest; the layout scales from it.
inline constexpr int PhotoFormMaxWidth = 1120;
// Left of the entry column: the pick list's left edge.
inline constexpr int EntryColumnLeft = 817;
// Left of the keep-box column: right of the photo (0 + 689) plus a gap of 15.
inline constexpr int KeepColumnLeft = 704;

struct PhotoRowLayout {
    int FirstRowTop = 0;
    int RowStep = 0;
    int EntryHeight = 0;
    int EntryLeft = EntryColumnLeft;
    int EntryWidth = 0;
    int KeepLeft = KeepColumnLeft;
    int KeepWidth = EntryColumnLeft - KeepColumnLeft;

    int top(int row) const { return FirstRowTop + row * RowStep; }
};

// The rows as the window's constructor places them: first row at 65 x scale; above 18
// selected fields the step shrinks by 19.2 / n.
PhotoRowLayout ConstructionRowLayout(int windowWidth, int selectedCount);
// The rows after the field selection was saved: first row at 60 x scale; above 18 selected
// fields the step becomes step x 18 / n. The entry height is not recomputed by the caller.
PhotoRowLayout RelayoutRowLayout(int windowWidth, int selectedCount);

// The number of selected fields before the field: its row.
int FieldRow(const std::vector<bool>& selected, int field);
// The same over FieldTable's Selected flags.
int FieldRow(int field);
// FieldTable's Selected flags, in field order.
std::vector<bool> SelectedFields();
