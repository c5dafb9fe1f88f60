#pragma once

namespace qelui::controls {

// Where text sits across its box; the values are those that layout archives
// store.
enum class TextAlignment {
  kLeft = 0,
  kCenter = 1,
  kRight = 2,
};

}  // namespace qelui::controls
