#pragma once

#include <filesystem>
#include <string>

namespace ozr::testing {

// A short video-only source made with the media libraries, whose picture a
// test can find again in an output: a dark picture with a bright block in the
// stored picture's top-left corner (an eighth of each side) and a lighter
// vertical bar across the middle half of the rows moving right, kBarStep pixels a frame. Interlaced, the bar of
// the top field is where the frame's bar is and that of the bottom field,
// half a frame later, kBarStep / 2 further right: woven together the two
// fields comb at the bar's edges.
struct PictureSource {
  static constexpr int kBarStep = 32;
  static constexpr int kBarStart = 40;  // the bar's left edge in the first frame

  int width = 320;
  int height = 180;
  int frames = 5;
  int framesPerSecond = 25;
  // The encoder and the pixel format it is given: "mpeg4" (yuv420p) and
  // "prores_ks" (yuv422p10le) in ".mov", "gif" (rgb8) in ".gif", "png"
  // (rgb24) in ".png" (one frame).
  std::string encoder = "mpeg4";
  std::string pixelFormat = "yuv420p";
  // The quarter turns clockwise a player makes to show the stored picture
  // upright, held in the stream's display matrix (".mov" only).
  int clockwiseTurns = 0;
  bool interlaced = false;  // top field first, flagged on each frame and the stream
  // The shape of a stored pixel that the container states, as width:height
  // (".mkv"), while the picture itself says its pixels are square; 0: the
  // container states none.
  int containerPixelWidth = 0;
  int containerPixelHeight = 0;
};

// Writes `source` to `path`; throws std::runtime_error when it cannot.
void WritePictureSource(const std::filesystem::path& path, const PictureSource& source);

// Where the bar's left edge is in frame `index` (progressive or top field).
inline int BarLeft(int index) { return PictureSource::kBarStart + PictureSource::kBarStep * index; }

}  // namespace ozr::testing
