/*
 * Groups rectangles into rows and says where each row sits in its container. Children are sorted
 * from top to bottom and gathered into a row while they overlap its vertical span; each finished
 * row is then ordered from left to right and classified by PlacementOf. The result holds indices
 * into children, not copies.
 */
#include <qelui/ui/RowArrangement.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qelui::ui {
namespace {

constexpr float kFillShare = 0.75f;
constexpr float kCentreTolerance = 0.1f;

// The overlap must reach half the height of the shorter box: 0 to 20 and 10 to 30 overlap by 10
// and share a row. A box without height shares none.
bool ShareARow(const Rect& a, const Rect& b) {
  const float overlap = std::min(a.Bottom(), b.Bottom()) - std::max(a.top, b.top);
  return overlap > 0 && overlap >= 0.5f * std::min(a.height, b.height);
}

// In a container 400 wide, 20 to 320 spans 300 and is kFill; 150 to 260 has margins of 150 and
// 140, less than 40 apart, and is kCentre; 10 to 110 is kStart.
RowPlacement PlacementOf(float left, float right, float containerWidth) {
  // Written as a negation so that NaN ends here too.
  if (!(containerWidth > 0)) return RowPlacement::kStart;
  if (right - left >= kFillShare * containerWidth) return RowPlacement::kFill;
  const float leading = left;
  const float trailing = containerWidth - right;
  if (std::fabs(leading - trailing) <= kCentreTolerance * containerWidth) return RowPlacement::kCentre;
  return leading < trailing ? RowPlacement::kStart : RowPlacement::kEnd;
}

}  // namespace

std::vector<ArrangedRow> ArrangeInRows(std::span<const Rect> children, float containerWidth) {
  std::vector<std::size_t> order(children.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return children[a].top != children[b].top ? children[a].top < children[b].top : children[a].left < children[b].left;
  });

  std::vector<ArrangedRow> rows;
  Rect rowSpan{};
  for (const std::size_t index : order) {
    const Rect& child = children[index];
    if (rows.empty() || !ShareARow(rowSpan, child)) {
      rows.push_back(ArrangedRow{{index}, RowPlacement::kStart});
      rowSpan = child;
      continue;
    }
    rows.back().members.push_back(index);
    const float top = std::min(rowSpan.top, child.top);
    // The height is set before the top, because Bottom() depends on the old top. The span grows
    // with its members, so a child may join through a neighbour without touching the first one.
    rowSpan.height = std::max(rowSpan.Bottom(), child.Bottom()) - top;
    rowSpan.top = top;
  }

  for (ArrangedRow& row : rows) {
    std::stable_sort(row.members.begin(), row.members.end(),
                     [&](std::size_t a, std::size_t b) { return children[a].left < children[b].left; });
    float left = children[row.members.front()].left;
    float right = children[row.members.front()].Right();
    for (const std::size_t index : row.members) {
      left = std::min(left, children[index].left);
      right = std::max(right, children[index].Right());
    }
    row.placement = PlacementOf(left, right, containerWidth);
  }
  return rows;
}

}  // namespace qelui::ui
