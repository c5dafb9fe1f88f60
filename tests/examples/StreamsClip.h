#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ozr::testing {

// A short source with the streams a test asks for, made with the media
// libraries in the test process: a small grey picture (MPEG-4 part 2, 64 x 64
// at 10 frames a second), any number of sound tracks (a tone, in the encoder
// named: "mp2" for an MPEG-TS) and any number of subtitle tracks, each with
// its language and title.
struct StreamsClip {
  struct Sound {
    int channels = 2;
    std::string language;  // empty: none recorded
    std::string title;
    // The first sound's time: the track is silent (has no packets) before.
    double startSeconds = 0;
    // A stretch of the track, from `gapFromSeconds` for `gapSeconds`, with no
    // packets: the sound after it keeps its times.
    double gapFromSeconds = 0;
    double gapSeconds = 0;
  };
  // A subtitle cue: its start, how long it shows and its text.
  struct Cue {
    int startMs = 0;
    int durationMs = 0;
    std::string text;
  };
  struct Subtitle {
    // The libraries' codec name: a text one ("subrip", "ass", "webvtt",
    // "mov_text") is encoded from `cues`; a bitmap one gets packets at the
    // cues' times that show nothing ("hdmv_pgs_subtitle": an empty display
    // set) or are filler ("dvd_subtitle").
    std::string codec;
    std::string language;
    std::string title;
    // Those that start within the clip are written.
    std::vector<Cue> cues = {{200, 300, "First cue"}, {600, 300, "Second cue"}};
  };

  double seconds = 1;
  bool video = true;
  std::vector<Sound> sounds;
  std::string soundEncoder = "pcm_s16le";  // "aac" for an MP4
  std::vector<Subtitle> subtitles;
  // For MP4 and MOV: the index written at the front of the file, as for
  // streaming, so that a file cut short still opens.
  bool indexAtStart = false;
  // Times that jump, as in a broadcast recording or files joined end to end
  // (for an MPEG-TS source): every packet of every stream from
  // `jumpFromSeconds` on is stamped `jumpSeconds` later. A negative jump
  // goes back: the packets before it are then stamped as much later, so
  // that no time falls below zero, and, as a container's writer takes no
  // time going back, the clip is written as two files joined end to end,
  // the stretch before the jump and the one after (for a clip without
  // subtitles).
  double jumpFromSeconds = 0;
  double jumpSeconds = 0;
};

// Writes `clip` to `path` in the container its extension names (".mkv",
// ".mp4", ".mov", ".ts"). Throws std::runtime_error naming the step that
// failed.
void WriteStreamsClip(const std::filesystem::path& path, const StreamsClip& clip);

}  // namespace ozr::testing
