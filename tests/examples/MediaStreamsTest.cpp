// ozrin-batch on sources with several sound tracks, subtitles of each kind
// and damage, made in the test: every sound track is kept in the source's
// order with its language and title, text subtitles are carried as mov_text
// into MP4 and MOV, what an output cannot hold is named, and a damaged source
// is encoded as far as it reads with a warning saying so. Each output is read
// back with libavformat; the notices are read from the job line and the
// error log.

#include <algorithm>
#include <filesystem>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FileBytes.h>
#include <TempHome.h>

extern "C" {
#include <libavutil/log.h>
}

#include "MediaProbe.h"
#include "ProgramLogs.h"
#include "ProgramRun.h"
#include "StreamsClip.h"

namespace {

using ozr::testing::StreamsClip;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

const std::string kBatch = OZRIN_BATCH_PROGRAM;

// A stream the output should hold, as MediaProbe reads it.
struct ExpectedStream {
  std::string type;
  std::string codec;
  int channels = 0;  // for sound
  std::string language;
  std::string title;
  bool isDefault = false;
};

// A stream of the source that the output should leave out, and why.
struct LeftOut {
  std::string stream;  // as the notice names it
  std::string reason;
};

// How a source is damaged after it is written.
enum class Damage { kNone, kCutAtHalf, kGarbageInTheMiddle };

void DamageFile(const fs::path& path, Damage damage) {
  std::string bytes = ozr::testing::ReadFileBytes(path);
  if (damage == Damage::kCutAtHalf) bytes.resize(bytes.size() / 2);
  if (damage == Damage::kGarbageInTheMiddle)
    std::fill(bytes.begin() + bytes.size() * 2 / 5, bytes.begin() + bytes.size() * 3 / 5, '\xFF');
  ozr::testing::WriteFileBytes(path, bytes);
}

// The tail of the job line after "encoded, <size> in <time>": the notices.
std::string JobLineNotices(const std::string& out) {
  std::smatch match;
  if (!std::regex_search(out, match, std::regex(": encoded, [^\n]* in [0-9]{2}:[0-9]{2}:[0-9]{2}([^\n]*)")))
    return "(no job line)";
  return match[1];
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class MediaStreamsTest : public ozr::testing::TempHomeTest {
 protected:
  void SetUp() override {
    av_log_set_level(AV_LOG_QUIET);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
};

TEST_F(MediaStreamsTest, SoundTracksAndSubtitlesAreKeptOrNamedAndDamageIsReported) {
  const std::vector<ExpectedStream> h264 = {{"video", "h264"}};
  const struct {
    std::string name;  // the source's file name
    StreamsClip clip;
    Damage damage;
    std::string preset;
    std::vector<ExpectedStream> streams;  // in the output's order
    std::vector<std::pair<int, std::string>> cues;  // of every subtitle stream of the output
    std::vector<LeftOut> leftOut;
    std::string damageWarning;  // a pattern of the warning; empty: none
    // The stretches of sound of the output's first sound track, in seconds;
    // empty: not looked at.
    std::vector<std::pair<double, double>> loud = {};
    int pictures = 0;  // the output's video frames; 0: not looked at
  } cases[] = {
      {"two-tracks.mkv",
       {.sounds = {{1, "eng", "Dialogue"}, {6, "fre", "Surround"}}},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"}, {"audio", "aac", 2, "eng", "Dialogue", true}, {"audio", "aac", 2, "fre", "Surround"}},
       {},
       {},
       ""},
      {"five-one-surround.mkv",
       {.sounds = {{2, "eng", "Stereo"}, {6, "ger", "5.1"}}},
       Damage::kNone,
       "Dolby-Surround",
       {{"video", "h264"}, {"audio", "ac3", 6, "eng", "Stereo", true}, {"audio", "ac3", 6, "ger", "5.1"}},
       {},
       {},
       ""},
      {"subtitled.mkv",
       {.sounds = {{2, "eng", ""}},
        .subtitles = {{"subrip", "eng", "Full"},
                      {"ass", "ger", "Signs"},
                      {"dvd_subtitle", "fre", "Bitmap"},
                      {"webvtt", "spa", ""}}},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"},
        {"audio", "aac", 2, "eng", "", true},
        {"subtitle", "mov_text", 0, "eng", "Full"},
        {"subtitle", "mov_text", 0, "ger", "Signs"},
        {"subtitle", "mov_text", 0, "spa", ""}},
       {{200, "First cue"}, {600, "Second cue"}},
       {{"subtitle stream (dvd_subtitle, fre, \"Bitmap\")", "the MP4 container holds text subtitles only"}},
       ""},
      {"captioned.mp4",
       // (The media libraries read no track names from an ISO file but its
       // handler's, which this one does not set.)
       {.sounds = {{2, "eng", ""}}, .soundEncoder = "aac", .subtitles = {{"mov_text", "jpn", ""}}},
       Damage::kNone,
       "ProRes 422 HQ",
       {{"video", "prores"}, {"audio", "pcm_s24le", 2, "eng", "", true}, {"subtitle", "mov_text", 0, "jpn", ""}},
       {{200, "First cue"}, {600, "Second cue"}},
       {},
       ""},
      {"lecture.mkv",
       {.sounds = {{2, "eng", "Main"}}, .subtitles = {{"subrip", "eng", ""}, {"hdmv_pgs_subtitle", "ger", ""}}},
       Damage::kNone,
       "AAC Audio",
       {{"audio", "aac", 2, "eng", "Main", true}},
       {},
       {{"subtitle stream (subrip, eng)", "the MPEG-4 audio (M4A) output holds no subtitles"},
        {"subtitle stream (hdmv_pgs_subtitle, ger)", "the MPEG-4 audio (M4A) output holds no subtitles"}},
       ""},
      {"late-sound.mkv",
       // The sound starts half a second after the picture and stops for a
       // second in the middle: each stretch keeps its time.
       {.seconds = 3, .sounds = {{2, "eng", "", 0.5, 1.5, 1.0}}},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"}, {"audio", "aac", 2, "eng", "", true}},
       {},
       {},
       "",
       {{0.5, 1.5}, {2.5, 3.0}}},
      {"jumping.ts",
       // A second of picture and sound, then both jump an hour on, as in a
       // broadcast recording: the reading follows on across the jump, with
       // no hour of silence and no gap in the picture.
       {.seconds = 2, .sounds = {{2}}, .soundEncoder = "mp2", .jumpFromSeconds = 1, .jumpSeconds = 3600},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"}, {"audio", "aac", 2, "und", "", true}},
       {},
       {},
       "",
       {{0.0, 2.0}},
       20},
      {"jumping-back.ts",
       // The sound goes an hour back after its first second (two files
       // joined end to end): none of what follows is dropped.
       {.seconds = 2, .video = false, .sounds = {{2}}, .soundEncoder = "mp2", .jumpFromSeconds = 1, .jumpSeconds = -3600},
       Damage::kNone,
       "AAC Audio",
       {{"audio", "aac", 2, "und", "", true}},
       {},
       {},
       "",
       {{0.0, 2.0}}},
      {"late-bitmap-cue.mkv",
       // The container's duration counts the cue, which ends 2.5 s after
       // the picture and sound: the source is whole.
       {.seconds = 2, .sounds = {{2}}, .subtitles = {{"dvd_subtitle", "fre", "", {{1500, 3000, ""}}}}},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"}, {"audio", "aac", 2, "und", "", true}},
       {},
       {{"subtitle stream (dvd_subtitle, fre)", "the MP4 container holds text subtitles only"}},
       ""},
      {"late-text-cue.mkv",
       {.seconds = 2, .sounds = {{2}}, .subtitles = {{"subrip", "eng", "", {{1500, 3000, "Late cue"}}}}},
       Damage::kNone,
       "AAC Audio",
       {{"audio", "aac", 2, "und", "", true}},
       {},
       {{"subtitle stream (subrip, eng)", "the MPEG-4 audio (M4A) output holds no subtitles"}},
       ""},
      {"long-cue.mkv",
       // mov_text holds at most 65535 bytes of text in a cue: a longer one
       // is carried cut to that.
       {.sounds = {{2}}, .subtitles = {{"ass", "eng", "", {{200, 300, std::string(70000, 'x')}}}}},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"}, {"audio", "aac", 2, "und", "", true}, {"subtitle", "mov_text", 0, "eng", ""}},
       {{200, std::string(65535, 'x')}},
       {},
       ""},
      {"styled-cue.mkv",
       // A style override stores no text: 96000 bytes of ASS hold 16000
       // bytes of text, which mov_text holds whole.
       {.sounds = {{2}}, .subtitles = {{"ass", "eng", "", {{200, 300, Repeated("{\\b1}x{\\b0}y", 8000)}}}}},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"}, {"audio", "aac", 2, "und", "", true}, {"subtitle", "mov_text", 0, "eng", ""}},
       {{200, Repeated("{\\b1}x{\\r}y", 8000)}},
       {},
       ""},
      {"many-lines-cue.mkv",
       // A line break is one byte of text: 20000 lines of "ab" are 60000
       // bytes, all kept.
       {.sounds = {{2}}, .subtitles = {{"ass", "eng", "", {{200, 300, Repeated("ab\\N", 20000)}}}}},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"}, {"audio", "aac", 2, "und", "", true}, {"subtitle", "mov_text", 0, "eng", ""}},
       {{200, Repeated("ab\\N", 20000)}},
       {},
       ""},
      {"brace-cue.mkv",
       // A brace not followed by a backslash is text: the cue is cut to
       // 65535 bytes of it.
       {.sounds = {{2}}, .subtitles = {{"ass", "eng", "", {{200, 300, "a{b" + std::string(70000, 'x')}}}}},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"}, {"audio", "aac", 2, "und", "", true}, {"subtitle", "mov_text", 0, "eng", ""}},
       {{200, "a{b" + std::string(65532, 'x')}},
       {},
       ""},
      {"accented-cue.mkv",
       // 80000 bytes of two-byte characters (U+00E9) after a style override:
       // cut to the whole characters that fit in 65535 bytes of text (65534).
       {.sounds = {{2}}, .subtitles = {{"ass", "eng", "", {{200, 300, "{\\i1}" + Repeated("\xC3\xA9", 40000)}}}}},
       Damage::kNone,
       "H.264 1080p",
       {{"video", "h264"}, {"audio", "aac", 2, "und", "", true}, {"subtitle", "mov_text", 0, "eng", ""}},
       {{200, "{\\i1}" + Repeated("\xC3\xA9", 32767)}},
       {},
       ""},
      {"cut-short.mp4",
       {.seconds = 4, .sounds = {{2}}, .soundEncoder = "aac", .indexAtStart = true},
       Damage::kCutAtHalf,
       "AAC Audio",
       {{"audio", "aac", 2, "und", "", true}},
       {},
       {},
       "the source is damaged: [12]\\.[0-9] s of 4\\.0 s read(, [0-9]+ packets? could not be decoded)?"},
      {"scrambled.mp4",
       {.seconds = 4, .sounds = {{2}}, .soundEncoder = "aac"},
       Damage::kGarbageInTheMiddle,
       "AAC Audio",
       {{"audio", "aac", 2, "und", "", true}},
       {},
       {},
       "the source is damaged: 4\\.0 s of 4\\.0 s read, [0-9]+ packets? could not be decoded"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const fs::path source = home() / testCase.name;
    ozr::testing::WriteStreamsClip(source, testCase.clip);
    if (testCase.damage != Damage::kNone) DamageFile(source, testCase.damage);
    const auto run = ozr::testing::RunProgram(kBatch, {"--preset", testCase.preset, source.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;

    const std::string extension = testCase.preset == "AAC Audio" ? ".m4a" : testCase.preset == "ProRes 422 HQ" ? ".mov" : ".mp4";
    const fs::path output = fs::path(source).replace_extension(extension);
    const auto probe = ozr::testing::ProbeMedia(output);
    if (!probe) {
      ADD_FAILURE() << "no output: " << run.out << run.err;
      continue;
    }
    EXPECT_EQ(probe->streams.size(), testCase.streams.size());
    for (std::size_t i = 0; i < std::min(testCase.streams.size(), probe->streams.size()); ++i) {
      SCOPED_TRACE("stream " + std::to_string(i));
      const ExpectedStream& expected = testCase.streams[i];
      const ozr::testing::MediaProbe::Stream& stream = probe->streams[i];
      EXPECT_EQ(stream.type, expected.type);
      EXPECT_EQ(stream.codec, expected.codec);
      if (expected.type == "audio") {
        EXPECT_EQ(stream.channels, expected.channels);
        EXPECT_EQ(stream.isDefault, expected.isDefault);
      }
      // The outputs are ISO files, whose track names the media libraries
      // read back as the handler's name.
      if (expected.type != "video") EXPECT_EQ(stream.language, expected.language);
      if (!expected.title.empty()) EXPECT_EQ(stream.handlerName, expected.title);
      if (expected.type == "subtitle") EXPECT_THAT(stream.cues, ElementsAreArray(testCase.cues));
    }
    if (!testCase.loud.empty()) {
      const auto sound = std::find_if(probe->streams.begin(), probe->streams.end(),
                                      [](const ozr::testing::MediaProbe::Stream& stream) { return stream.type == "audio"; });
      ASSERT_NE(sound, probe->streams.end());
      // Within an audio frame or two, as the encoder's frames fall.
      constexpr double kTolerance = 0.05;
      EXPECT_EQ(sound->loud.size(), testCase.loud.size()) << ::testing::PrintToString(sound->loud);
      for (std::size_t i = 0; i < std::min(sound->loud.size(), testCase.loud.size()); ++i) {
        EXPECT_NEAR(sound->loud[i].first, testCase.loud[i].first, kTolerance) << "stretch " << i;
        EXPECT_NEAR(sound->loud[i].second, testCase.loud[i].second, kTolerance) << "stretch " << i;
      }
    }
    if (testCase.pictures > 0) {
      if (probe->video)
        EXPECT_EQ(probe->video->frames, testCase.pictures);
      else
        ADD_FAILURE() << "no video in the output";
    }
    if (testCase.damage == Damage::kCutAtHalf) EXPECT_LT(probe->durationSeconds, 3);
    if (testCase.damage == Damage::kNone) EXPECT_NEAR(probe->durationSeconds, testCase.clip.seconds, 0.1);

    // The job line names each stream left out, then the damage.
    std::string notices;
    for (const LeftOut& left : testCase.leftOut) notices += "; left out the " + left.stream + ": " + left.reason;
    const std::string jobNotices = JobLineNotices(run.out);
    EXPECT_EQ(jobNotices.substr(0, notices.size()), notices) << run.out;
    const std::string rest = jobNotices.substr(std::min(notices.size(), jobNotices.size()));
    if (testCase.damageWarning.empty())
      EXPECT_EQ(rest, "") << run.out;
    else
      EXPECT_TRUE(std::regex_match(rest, std::regex("; " + testCase.damageWarning))) << run.out;

    // The error log holds the same, each line naming the source.
    const std::vector<std::string> errorLog = ozr::testing::LogLines(ozr::testing::PrintedValue(run.out, "Error log:"));
    std::vector<std::string> expectedLines;
    for (const LeftOut& left : testCase.leftOut)
      expectedLines.push_back("Left out the " + left.stream + " of \"" + source.string() + "\": " + left.reason);
    for (const std::string& line : expectedLines)
      EXPECT_TRUE(std::any_of(errorLog.begin(), errorLog.end(), [&](const std::string& logged) { return logged.ends_with(line); }))
          << "not in the error log: " << line;
    const std::regex warning(".*Warning for \"" + std::regex_replace(source.string(), std::regex("[.]"), "\\.") +
                             "\": " + testCase.damageWarning);
    const bool warned = std::any_of(errorLog.begin(), errorLog.end(),
                                    [&](const std::string& logged) { return std::regex_match(logged, warning); });
    EXPECT_EQ(warned, !testCase.damageWarning.empty());
  }
}

}  // namespace
