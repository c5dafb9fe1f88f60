#pragma once

#include <algorithm>
#include <cmath>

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

// The top edge of a line of textHeight centred down box (whole units; never
// above the box).
inline float CentredTop(const scribe::Rect& box, float textHeight) {
  return box.top + std::max(0.0f, std::floor((box.height - textHeight) / 2));
}

// box shrunk by inset on every side (never below nothing).
inline scribe::Rect Inset(const scribe::Rect& box, float inset) {
  return scribe::Rect{box.left + inset, box.top + inset, std::max(box.width - 2 * inset, 0.0f),
                      std::max(box.height - 2 * inset, 0.0f)};
}

}  // namespace qelui::controls
