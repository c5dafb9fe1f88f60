#pragma once

#include <filesystem>

namespace ozrin::media {

// A short clip made from nothing: a moving test pattern (colour bars with a
// bright square crossing them) and a steady tone.
struct TestPatternClip {
  double seconds = 1.0;
  int width = 320;  // 0: no video
  int height = 180;
  int framesPerSecond = 25;
  bool tone = true;  // a 440 Hz stereo tone at 48 kHz
};

// Writes `clip` to `path` with the media libraries' own encoders (MPEG-4
// part 2 video and 16-bit PCM sound), in the container that the extension of
// the name says (".mov", ".wav"). Throws MediaError when it cannot be
// written.
void WriteTestPatternClip(const std::filesystem::path& path, const TestPatternClip& clip);

}  // namespace ozrin::media
