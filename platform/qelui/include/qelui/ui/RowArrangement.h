#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include <qelui/Export.h>
#include <qelui/ui/UI_NodeBase.h>

namespace qelui::ui {

// Where a row of controls sits across its container.
enum class RowPlacement {
  kFill,    // spans the container's width
  kStart,   // at the leading edge, at its own width
  kCentre,  // in the middle
  kEnd,     // at the trailing edge
};

// One row of a container's children: their indices, leading to trailing, and
// where the row sits.
struct QELUI_API ArrangedRow {
  std::vector<std::size_t> members;
  RowPlacement placement = RowPlacement::kStart;

  bool operator==(const ArrangedRow&) const = default;
};

// Reads an archived layout (children placed at fixed bounds inside a container
// containerWidth units wide) as rows, top to bottom, so that a toolkit with
// its own sizes and spacing can rebuild the arrangement:
// - children whose vertical spans overlap by at least half the smaller height
//   share a row (ordered by their left edges); rows follow their tops;
// - a row at least three quarters of the container's width fills it;
//   otherwise one whose gaps to either side differ by at most a tenth of the
//   width is centred, else it sits at the nearer edge.
// A container of no width puts every row at the start. A pure function.
//
// Not guaranteed: layouts that overlap children in both directions, or nest
// columns, keep no more than their rows.
QELUI_API std::vector<ArrangedRow> ArrangeInRows(std::span<const Rect> children, float containerWidth);

}  // namespace qelui::ui
