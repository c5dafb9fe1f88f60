#pragma once

#include <string>

#include "TrackLabel.h"

namespace ozrin::media {

// A text subtitle stream as a reader finds it and a writer carries it on:
// its label and the style sheet its cues refer to (the source decoder's ASS
// header; empty when it has none). A plain value.
struct SubtitleTrack {
  TrackLabel label;
  std::string header;
};

}  // namespace ozrin::media
