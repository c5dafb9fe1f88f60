#pragma once

namespace qelui::scribe {

// How text that does not fit its width is shortened; the values are those that
// layout archives store.
enum class TextTruncation {
  kClip = 0,    // cut at the edge
  kMiddle = 1,  // keep both ends, an ellipsis between
  kEnd = 2,     // keep the start, an ellipsis at the end
};

}  // namespace qelui::scribe
