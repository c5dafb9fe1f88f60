#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What an encode writes: the container and, for each kind of stream, the
// encoder and its settings. Plain values, copied freely.
namespace ozrin::media {

// Encoder options by name, as the encoder itself spells them ("preset",
// "crf", "x265-params").
using EncoderOptions = std::vector<std::pair<std::string, std::string>>;

struct VideoSettings {
  std::string encoder;    // the media libraries' encoder name ("libx264")
  std::string codecName;  // for people ("H.264")
  // The bound of the picture's frame: a larger picture is scaled down to fit
  // (keeping its aspect ratio, the bound turned for a portrait picture), a
  // smaller one keeps its size. Both even.
  int width = 0;
  int height = 0;
  std::string pixelFormat;  // "yuv420p"
  std::int64_t bitRate = 0;  // bits per second; 0 leaves it to the encoder's options
  EncoderOptions options;
  std::string codecTag;  // the four-character code the container records; empty: its own choice
  // The pixel format for sources of more than 8 bits per component
  // ("yuv420p10le"); empty: `pixelFormat` for every source.
  std::string deepPixelFormat;
};

struct AudioSettings {
  std::string encoder;    // "aac"
  std::string codecName;  // "AAC"
  int sampleRate = 48000;
  int channels = 2;
  std::int64_t bitRate = 0;
};

struct OutputSettings {
  // The container is the one the media libraries take for the output's
  // file name, by its extension (".mp4", ".mov", ".m4a").
  std::string containerName;           // for people ("MP4")
  std::optional<VideoSettings> video;  // none: the output has no video
  std::optional<AudioSettings> audio;  // none: the output has no audio
  // Threads each encoder and decoder may use; 0 lets the library decide.
  int threads = 0;
};

}  // namespace ozrin::media
