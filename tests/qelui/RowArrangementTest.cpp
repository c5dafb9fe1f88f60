// Reading an archived layout's fixed bounds as rows that a toolkit with its
// own sizes and spacing rebuilds.

#include <vector>

#include <gtest/gtest.h>

#include <qelui/ui/RowArrangement.h>

namespace {

using qelui::ui::ArrangedRow;
using qelui::ui::ArrangeInRows;
using qelui::ui::Rect;
using enum qelui::ui::RowPlacement;

// Each case gives child rectangles as x, y, width and height, and the width they sit in. The
// button {206, 84, 80, 19} in 494 has 206 units free on its left and 494 - 286 = 208 on its right,
// and still counts as centred.
TEST(RowArrangementTest, ChildrenBecomeRowsPlacedAsTheLayoutPlacesThem) {
  const struct {
    const char* name;
    std::vector<Rect> children;
    float width;
    // Members are indices into children, ordered left to right. Tops of 80 and 82 with height 20
    // overlap by 18 and share a row; an overlap of 5 out of 20 is not enough.
    std::vector<ArrangedRow> rows;
  } cases[] = {
      {"the progress dialog: text, bar, a centred button",
       {{14, 16, 467, 22}, {14, 53, 465, 19}, {206, 84, 80, 19}},
       494,
       {{{0}, kFill}, {{1}, kFill}, {{2}, kCentre}}},
      {"listed out of order, read top to bottom",
       {{206, 84, 80, 19}, {14, 16, 467, 22}},
       494,
       {{{1}, kFill}, {{0}, kCentre}}},
      {"two buttons side by side share a row, leading first, at the trailing edge",
       {{400, 80, 80, 20}, {300, 82, 80, 20}},
       494,
       {{{1, 0}, kEnd}}},
      {"a short label at the leading edge", {{10, 10, 100, 20}}, 494, {{{0}, kStart}}},
      {"barely touching rows stay apart", {{10, 10, 100, 20}, {10, 25, 100, 20}}, 494, {{{0}, kStart}, {{1}, kStart}}},
      {"a container of no width", {{10, 10, 100, 20}}, 0, {{{0}, kStart}}},
      {"no children", {}, 494, {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const std::vector<ArrangedRow> rows = ArrangeInRows(testCase.children, testCase.width);
    // Fatal on a mismatch, because the loop below indexes the expected rows by the actual count.
    ASSERT_EQ(rows.size(), testCase.rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(rows[row].members, testCase.rows[row].members);
      EXPECT_EQ(rows[row].placement, testCase.rows[row].placement);
    }
  }
}

}  // namespace
