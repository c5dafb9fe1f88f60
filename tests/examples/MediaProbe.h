#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    std::string pixelFormat;  // "yuv420p", "yuv420p10le"
    std::string profile;      // the codec's profile by name: "Main", "Main 10"; empty when unknown
    std::string fieldOrder;   // "progressive", "tt", "bb", "tb", "bt", "unknown"
    // The turn its display matrix holds, as libavformat reads it; nothing
    // when the stream has none.
    std::optional<double> rotation;
  };
  struct Audio {
    std::string codec;  // "aac", "ac3", "pcm_s24le"
    int channels = 0;
    int sampleRate = 0;
  };
  std::optional<Video> video;  // the first video stream
  std::optional<Audio> audio;  // the first audio stream
  // Every stream, in the file's order.
  struct Stream {
    std::string type;   // "video", "audio", "subtitle", "data"
    std::string codec;  // "h264", "aac", "mov_text"
    int channels = 0;   // for sound
    std::string language;  // the "language" and "title" of its metadata
    std::string title;
    std::string handlerName;  // of an ISO file's track: the name readers show
    bool isDefault = false;  // its default disposition
    // For a text subtitle stream: each cue's start in milliseconds and its
    // text, as the libraries' decoder reads it.
    std::vector<std::pair<int, std::string>> cues;
    // For a sound stream: the stretches of its decoded sound that are loud
    // (a peak above 1/20 of full scale in each 10 ms), each from its start to
    // its end in seconds of the stream's timestamps; stretches less than
    // 50 ms apart count as one.
    std::vector<std::pair<double, double>> loud;
  };
  std::vector<Stream> streams;
};

// Opens `path` with libavformat and reads every packet; nothing when it
// cannot be opened.
std::optional<MediaProbe> ProbeMedia(const std::filesystem::path& path);

// The luma of one decoded picture, 8 bits a sample (deeper samples shifted
// down), row after row.
struct LumaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> samples;
  int At(int x, int y) const { return samples[static_cast<std::size_t>(y) * width + x]; }
};

// Decodes every picture of the first video stream of `path`; empty when it
// cannot be read.
std::vector<LumaPicture> DecodeLuma(const std::filesystem::path& path);

}  // namespace ozr::testing
