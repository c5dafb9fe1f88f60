#pragma once

#include <string>

namespace ozrin::media {

// A stream of the source that an encode leaves out of its output, and why,
// for the user. A plain value.
struct LeftOutStream {
  // The stream, with its codec and, when it has them, its language and
  // title: "video stream (avs2)", "subtitle stream (dvd_subtitle, fre,
  // \"Signs\")".
  std::string stream;
  // "the media libraries cannot decode it", "the MP4 container holds text
  // subtitles only".
  std::string reason;
};

}  // namespace ozrin::media
