#pragma once

#include <qelui/controls/TextAlignment.h>
#include <qelui/scribe/Geometry.h>

namespace qelui::controls {

// The left edge of a line of textWidth placed in box as alignment says.
inline float AlignedLeft(const scribe::Rect& box, float textWidth, TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::kCenter:
      return box.left + static_cast<float>(static_cast<int>((box.width - textWidth) / 2));
    case TextAlignment::kRight:
      return box.Right() - textWidth;
    case TextAlignment::kLeft:
      break;
  }
  return box.left;
}

}  // namespace qelui::controls
