#pragma once

namespace qelui::scribe {

// Extents and rectangles in the units of a surface (character cells for the
// cell supplier) or of the toolkit's layout (float units of the node tree).
struct TextExtent {
  float width = 0;
  float height = 0;

  friend bool operator==(const TextExtent&, const TextExtent&) = default;
};

struct Size {
  float width = 0;
  float height = 0;

  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;

  float Right() const { return left + width; }
  float Bottom() const { return top + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace qelui::scribe
