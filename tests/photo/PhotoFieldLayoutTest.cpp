// The row placement of the data-entry window, without a screen.
#include <vector>
#include <gtest/gtest.h>
#include "PhotoFieldLayout.h"

namespace {

// One row of expectations: the window width and number of selected fields, then the row geometry
// after the first build and after a relayout.
struct LayoutCase {
    int width;
    int selected;
    int firstTop, step, entryHeight, entryWidth;          // after construction
    // The relayout gives its own first top and step. The entry height and widths are checked only
    // on the built layout.
    int relayoutFirstTop, relayoutStep;                   // after the field dialog's Save
};

// The 1120 rows show the two layouts shrinking at different counts: at 19 fields the built step is
// still 30 while the relayout step is already 28.
TEST(PhotoFieldLayout, RowsScaleWithWidthAndShrinkAbove18Fields)
{
    const LayoutCase cases[] = {
        {1120, 18, 65, 30, 18, 288, 60, 30},
        {1120, 19, 65, 30, 18, 288, 60, 28},
        // 30 x 19.2 / 24 is 24 exactly in decimals but 23 with the double nearest 19.2.
        {1120, 24, 65, 23, 18, 288, 60, 22},
        {1120, 27, 65, 21, 18, 288, 60, 20},
        {1000, 18, 58, 26, 16, 168, 53, 26},
        {1000, 24, 58, 20, 16, 168, 53, 19},
        {1000, 27, 58, 18, 16, 168, 53, 17},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", " << c.selected << " fields");
        const PhotoRowLayout built = ConstructionRowLayout(c.width, c.selected);
        EXPECT_EQ(built.FirstRowTop, c.firstTop);
        EXPECT_EQ(built.RowStep, c.step);
        EXPECT_EQ(built.EntryHeight, c.entryHeight);
        // These four values are the same at both widths. The keep box spans 704 to 704 + 113 =
        // 817, so it ends exactly where the entry box begins.
        EXPECT_EQ(built.EntryLeft, 817);
        EXPECT_EQ(built.EntryWidth, c.entryWidth);
        EXPECT_EQ(built.KeepLeft, 704);
        EXPECT_EQ(built.KeepWidth, 113);
        const PhotoRowLayout again = RelayoutRowLayout(c.width, c.selected);
        EXPECT_EQ(again.FirstRowTop, c.relayoutFirstTop);
        EXPECT_EQ(again.RowStep, c.relayoutStep);
    }
}

// FieldRow counts the selected fields with a lower index. For example, field 11 gets row 5 from
// fields 0, 2, 5, 9 and 10. An unselected field such as 1 gets the row of the next selected field.
TEST(PhotoFieldLayout, AFieldsRowCountsTheSelectedFieldsBeforeIt)
{
    std::vector<bool> selected(27, false);
    for (int field : {0, 2, 5, 9, 10, 26}) selected[static_cast<std::size_t>(field)] = true;
    const std::vector<std::pair<int, int>> rows = {{0, 0}, {1, 1}, {2, 1}, {5, 2}, {9, 3}, {10, 4}, {11, 5}, {26, 5}};
    for (const auto& [field, row] : rows) EXPECT_EQ(FieldRow(selected, field), row) << "field " << field;
    // The selected fields stand on rows 0, 1, 2, ... without a gap.
    std::vector<int> used;
    for (int field = 0; field < 27; ++field)
        if (selected[static_cast<std::size_t>(field)]) used.push_back(FieldRow(selected, field));
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

}  // namespace
