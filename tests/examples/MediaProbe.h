#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ozr::testing {

// What libavformat reads from a media file, for tests to compare with what
// was asked for.
struct MediaProbe {
  std::string majorBrand;  // the ISO file's "major_brand": "isom", "qt  ", "M4A "
  double durationSeconds = 0;
  struct Video {
    std::string codec;  // the libraries' codec name: "h264", "hevc", "prores"
    int width = 0;
    int height = 0;
    double framesPerSecond = 0;
    int frames = 0;  // packets of the stream
  };
  struct Audio {
    std::string codec;  // "aac", "ac3", "pcm_s24le"
    int channels = 0;
    int sampleRate = 0;
  };
  std::optional<Video> video;
  std::optional<Audio> audio;
};

// Opens `path` with libavformat and reads every packet; nothing when it
// cannot be opened.
std::optional<MediaProbe> ProbeMedia(const std::filesystem::path& path);

}  // namespace ozr::testing
