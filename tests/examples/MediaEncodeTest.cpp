// The demo host's encoder on real media: every built-in preset encodes a
// generated clip into what it promises, sources of each kind are accepted,
// what is not media fails with its reason, and a cancel leaves nothing. The
// presets' frames are shrunk to 320 x 180 here so that the encodes stay
// small; the full frame is checked by the program's own default run.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FileBytes.h>
#include <TempHome.h>

extern "C" {
#include <libavutil/log.h>
}

#include "MediaProbe.h"
#include "PartialOutputs.h"
#include "batch/BuiltInPresets.h"
#include "batch/MediaEncode.h"
#include "batch/media/TestPatternClip.h"

namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;
namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 25;

// The preset with its frame shrunk to 320 x 180, one encoder thread.
ozrin::media::OutputSettings Small(const ozrin::BuiltInPreset& preset) {
  ozrin::media::OutputSettings settings = preset.output;
  if (settings.video) {
    settings.video->width = 320;
    settings.video->height = 180;
  }
  settings.threads = 1;
  return settings;
}

class MediaEncodeTest : public ozr::testing::TempHomeTest {
 protected:
  void SetUp() override { av_log_set_level(AV_LOG_QUIET); }

  // A generated clip in the test's HOME.
  fs::path Clip(const std::string& name, const ozrin::media::TestPatternClip& clip) {
    const fs::path path = home() / name;
    ozrin::media::WriteTestPatternClip(path, clip);
    return path;
  }

  ozrin::EncodeResult Encode(const ozrin::media::OutputSettings& settings, const fs::path& source,
                             const fs::path& output) {
    return ozrin::MediaEncode(settings, source, output, cancel_,
                              [this](double encoded, double total, std::uint64_t frames) {
                                progress_.emplace_back(encoded, total);
                                framesReported_ = frames;
                              });
  }

  std::atomic<bool> cancel_{false};
  std::vector<std::pair<double, double>> progress_;
  std::uint64_t framesReported_ = 0;  // by the latest progress
};

TEST_F(MediaEncodeTest, EachPresetWritesItsContainerAndCodecsAtTheSourcesDuration) {
  // A 4:3 picture larger than the 16:9 frame, so that the fit shows: 240 x 180.
  const fs::path source = Clip("clip.mov", {.seconds = 1, .width = 480, .height = 360});
  const struct {
    std::string preset;
    std::string brand;
    std::string videoCodec;  // empty: no video
    std::string audioCodec;
    int channels;
  } cases[] = {
      {"H.264 1080p", "isom", "h264", "aac", 2},
      {"HEVC-Master", "isom", "hevc", "aac", 2},
      {"ProRes 422 HQ", "qt  ", "prores", "pcm_s24le", 2},
      {"Dolby-Surround", "isom", "h264", "ac3", 6},
      {"AAC Audio", "M4A ", "", "aac", 2},
  };
  ASSERT_EQ(std::size(cases), ozrin::BuiltInPresets().size());
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.preset);
    const ozrin::BuiltInPreset* preset = ozrin::FindBuiltInPreset(testCase.preset);
    ASSERT_NE(preset, nullptr);
    // An output of its own: a finished output never replaces a file.
    const fs::path output = home() / (std::to_string(&testCase - cases) + "." +
                                      std::string(preset->extension.begin(), preset->extension.end()));
    progress_.clear();
    const ozrin::EncodeResult result = Encode(Small(*preset), source, output);
    ASSERT_EQ(result.status, ozrin::EncodeResult::Status::kDone) << result.error;
    EXPECT_EQ(result.bytesWritten, fs::file_size(output));
    EXPECT_THAT(ozr::testing::PartialOutputsOf(output), IsEmpty());

    const auto probe = ozr::testing::ProbeMedia(output);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->majorBrand, testCase.brand);
    EXPECT_NEAR(probe->durationSeconds, 1.0, kFrame);
    if (testCase.videoCodec.empty()) {
      EXPECT_FALSE(probe->video);
      EXPECT_EQ(framesReported_, 0u);
    } else {
      ASSERT_TRUE(probe->video);
      EXPECT_EQ(probe->video->codec, testCase.videoCodec);
      EXPECT_EQ(probe->video->width, 240);
      EXPECT_EQ(probe->video->height, 180);
      EXPECT_NEAR(probe->video->frames, 25, 1);
      EXPECT_EQ(framesReported_, static_cast<std::uint64_t>(probe->video->frames));  // the last progress has them all
    }
    ASSERT_TRUE(probe->audio);
    EXPECT_EQ(probe->audio->codec, testCase.audioCodec);
    EXPECT_EQ(probe->audio->channels, testCase.channels);
    EXPECT_EQ(probe->audio->sampleRate, 48000);

    // Progress: the source's duration as the total, never going back, ending
    // at the whole.
    ASSERT_GE(progress_.size(), 3u);
    for (std::size_t i = 0; i < progress_.size(); ++i) {
      EXPECT_NEAR(progress_[i].second, 1.0, kFrame);
      if (i > 0) EXPECT_GE(progress_[i].first, progress_[i - 1].first);
    }
    EXPECT_EQ(progress_.front().first, 0.0);
    EXPECT_EQ(progress_.back().first, progress_.back().second);
  }
}

// Progress comes at least every quarter second of the source however long
// the source says it is, so that the dialog and the progress lines move on a
// film too. The source is a Matroska file of one second of sound whose
// header claims two hours (its duration element, a big-endian double of
// milliseconds, rewritten).
TEST_F(MediaEncodeTest, ProgressComesEveryQuarterSecondOfTheSourceWhateverItsLength) {
  const fs::path source = Clip("long.mkv", {.seconds = 1, .width = 0});
  std::string bytes = ozr::testing::ReadFileBytes(source);
  const std::size_t duration = bytes.find("\x44\x89\x88");
  ASSERT_NE(duration, std::string::npos);
  const double claimed = 2.0 * 3600 * 1000;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &claimed, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes[duration + 3 + i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xff);
  ozr::testing::WriteFileBytes(source, bytes);

  const ozrin::EncodeResult result = Encode(Small(*ozrin::FindBuiltInPreset("AAC Audio")), source, home() / "long.m4a");
  ASSERT_EQ(result.status, ozrin::EncodeResult::Status::kDone) << result.error;
  ASSERT_GE(progress_.size(), 2u);
  EXPECT_NEAR(progress_.front().second, 7200.0, 1.0) << "the header's claim was not read";
  // The last report gives the whole, as the encode has ended.
  const std::size_t last = progress_.size() - 1;
  for (std::size_t i = 1; i < last; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(progress_[i].first - progress_[i - 1].first, 0.25 + kFrame);
  }
  EXPECT_GE(progress_[last - 1].first, 0.75 - kFrame);
}

TEST_F(MediaEncodeTest, WhatTheSourceLacksTheOutputLacksAndWhatThePresetLacksIsLeftOut) {
  const fs::path videoOnly = Clip("silent.mov", {.seconds = 1, .width = 320, .height = 180, .tone = false});
  const fs::path soundOnly = Clip("voice.wav", {.seconds = 1, .width = 0});
  const fs::path both = Clip("both.mov", {.seconds = 1, .width = 320, .height = 180});
  const struct {
    fs::path source;
    std::string preset;
    bool video;
    bool audio;
  } cases[] = {
      {videoOnly, "H.264 1080p", true, false},
      {soundOnly, "H.264 1080p", false, true},
      {both, "AAC Audio", false, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.source.filename().string() + " with " + testCase.preset);
    const fs::path output = home() / "out.mp4";
    const ozrin::EncodeResult result =
        Encode(Small(*ozrin::FindBuiltInPreset(testCase.preset)), testCase.source, output);
    ASSERT_EQ(result.status, ozrin::EncodeResult::Status::kDone) << result.error;
    const auto probe = ozr::testing::ProbeMedia(output);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->video.has_value(), testCase.video);
    EXPECT_EQ(probe->audio.has_value(), testCase.audio);
    EXPECT_NEAR(probe->durationSeconds, 1.0, kFrame);
    fs::remove(output);
  }
  // Nothing to keep: a sound-only preset and a silent source.
  const ozrin::EncodeResult nothing =
      Encode(Small(*ozrin::FindBuiltInPreset("AAC Audio")), videoOnly, home() / "x.m4a");
  EXPECT_EQ(nothing.status, ozrin::EncodeResult::Status::kFailed);
  EXPECT_EQ(nothing.error, "the source has no audio and the preset writes only audio");
  EXPECT_FALSE(fs::exists(home() / "x.m4a"));
  EXPECT_THAT(ozr::testing::PartialOutputsOf(home() / "x.m4a"), IsEmpty());
}

TEST_F(MediaEncodeTest, WhatIsNotMediaFailsWithItsReasonAndLeavesNoOutput) {
  const fs::path good = Clip("good.mov", {.seconds = 1, .width = 160, .height = 90});
  const std::string bytes = ozr::testing::ReadFileBytes(good);
  // The container's index is written at its end: without it nothing can be read.
  ozr::testing::WriteFileBytes(home() / "cut.mov", bytes.substr(0, bytes.size() / 2));
  ozr::testing::WriteFileBytes(home() / "notes.txt", "Shot list\nscene 1: the harbour at dawn\n");
  ozr::testing::WriteFileBytes(home() / "renamed.mp4", "Shot list\nscene 1: the harbour at dawn\n");
  ozr::testing::WriteFileBytes(home() / "empty.mov", "");
  const struct {
    std::string source;
    std::string reason;
  } cases[] = {
      {"cut.mov", "cannot read the source: Invalid data found when processing input"},
      {"notes.txt", "cannot read the source: Invalid data found when processing input"},
      {"renamed.mp4", "cannot read the source: Invalid data found when processing input"},
      {"empty.mov", "cannot read the source: Invalid data found when processing input"},
      {"missing.mov", "cannot read the source: No such file or directory"},
  };
  const ozrin::media::OutputSettings settings = Small(ozrin::DefaultPreset());
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.source);
    const fs::path output = home() / "out.mp4";
    const ozrin::EncodeResult result = Encode(settings, home() / testCase.source, output);
    EXPECT_EQ(result.status, ozrin::EncodeResult::Status::kFailed);
    EXPECT_THAT(result.error, StartsWith(testCase.reason));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_THAT(ozr::testing::PartialOutputsOf(output), IsEmpty());
  }
}

TEST_F(MediaEncodeTest, MissingEncoderIsNamedAndNothingIsWritten) {
  const fs::path source = Clip("clip.wav", {.seconds = 1, .width = 0});
  ozrin::media::OutputSettings settings = Small(ozrin::DefaultPreset());
  settings.audio->encoder = "nonesuch";
  settings.audio->codecName = "Nonesuch";
  const ozrin::EncodeResult result = Encode(settings, source, home() / "out.mp4");
  EXPECT_EQ(result.status, ozrin::EncodeResult::Status::kFailed);
  EXPECT_EQ(result.error, "the Nonesuch audio codec is missing: the media libraries have no encoder \"nonesuch\"");
  EXPECT_FALSE(fs::exists(home() / "out.mp4"));
  EXPECT_THAT(ozr::testing::PartialOutputsOf(home() / "out.mp4"), IsEmpty());
}

TEST_F(MediaEncodeTest, CancelHalfWayRemovesThePartialOutputAndKeepsAnOldOne) {
  const fs::path source = Clip("clip.mov", {.seconds = 2, .width = 160, .height = 90});
  const fs::path output = home() / "out.mp4";
  ozr::testing::WriteFileBytes(output, "an earlier render");
  bool partialWasThere = false;
  const ozrin::EncodeResult result = ozrin::MediaEncode(
      Small(ozrin::DefaultPreset()), source, output, cancel_, [&](double encoded, double total, std::uint64_t) {
        if (encoded >= total / 2 && !cancel_) {
          const auto partials = ozr::testing::PartialOutputsOf(output);
          partialWasThere = partials.size() == 1 && fs::file_size(partials.front()) > 0;
          cancel_ = true;
        }
      });
  EXPECT_EQ(result.status, ozrin::EncodeResult::Status::kCancelled);
  EXPECT_TRUE(partialWasThere);
  EXPECT_GT(result.bytesWritten, 0u);
  EXPECT_THAT(ozr::testing::PartialOutputsOf(output), IsEmpty());
  EXPECT_EQ(ozr::testing::ReadFileBytes(output), "an earlier render");
}

// From the moment it is there until the output is in place, the partial file
// is held: its exclusive lock cannot be had by another open of the file, which
// is how other encodes tell a living encode's partial file from a leftover.
TEST_F(MediaEncodeTest, ThePartialFileIsHeldWhileTheEncodeWritesIt) {
  const fs::path source = Clip("clip.mov", {.seconds = 1, .width = 160, .height = 90});
  const fs::path output = home() / "out.mp4";
  int seen = 0;
  int free = 0;
  const ozrin::EncodeResult result =
      ozrin::MediaEncode(Small(ozrin::DefaultPreset()), source, output, cancel_, [&](double, double, std::uint64_t) {
        for (const fs::path& partial : ozr::testing::PartialOutputsOf(output)) {
          ++seen;
          const int descriptor = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
          ASSERT_GE(descriptor, 0);
          if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) ++free;
          ::close(descriptor);
        }
      });
  ASSERT_EQ(result.status, ozrin::EncodeResult::Status::kDone) << result.error;
  EXPECT_GE(seen, 3);
  EXPECT_EQ(free, 0) << "of " << seen << " looks at the partial file";
}

// Before it makes its own, an encode removes the partial files of its output
// that no process holds, the leftovers of encodes that were killed. A partial
// file whose lock another process holds is a living encode's and stays, as
// does anything not named as a partial file of this output, and what is not a
// regular file.
TEST_F(MediaEncodeTest, AnEncodeRemovesThePartialFilesOfItsOutputThatNoProcessHolds) {
  const fs::path source = Clip("clip.wav", {.seconds = 1, .width = 0});
  const fs::path output = home() / "out.mp4";
  const struct {
    std::string name;
    bool removed;
  } files[] = {
      {".out.mp4.0badf00d.partial", true},   // left by a killed encode
      {".out.mp4.c0ffee42.partial", true},
      {".out.mp4.1234abcd.partial", false},  // held by a living encode
      {".other.mp4.0badf00d.partial", false},
      {".out.mp4.0badf00d.partial.old", false},
      {".out.mp4.notmine!.partial", false},  // not hex digits
      {"out.mp4.0badf00d.partial", false},
  };
  for (const auto& file : files) ozr::testing::WriteFileBytes(home() / file.name, "left behind");
  fs::create_directory(home() / ".out.mp4.facade00.partial");
  fs::create_symlink(home() / ".other.mp4.0badf00d.partial", home() / ".out.mp4.5ca1ab1e.partial");
  const ozr::testing::LockHolder holder(home() / ".out.mp4.1234abcd.partial");
  ASSERT_TRUE(holder.Holding());

  const ozrin::EncodeResult result = Encode(Small(ozrin::DefaultPreset()), source, output);
  ASSERT_EQ(result.status, ozrin::EncodeResult::Status::kDone) << result.error;
  EXPECT_TRUE(fs::exists(output));
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(fs::exists(home() / file.name), !file.removed);
  }
  EXPECT_TRUE(fs::is_directory(home() / ".out.mp4.facade00.partial"));
  EXPECT_TRUE(fs::is_symlink(home() / ".out.mp4.5ca1ab1e.partial"));
}

// A file that appears at the output while the job encodes (another program,
// another ozrin-batch) is never replaced: the job fails and says why.
TEST_F(MediaEncodeTest, AFileThatAppearsAtTheOutputMeanwhileIsNeverReplaced) {
  const fs::path source = Clip("clip.wav", {.seconds = 1, .width = 0});
  const fs::path output = home() / "clip.mp4";
  const ozrin::EncodeResult result =
      ozrin::MediaEncode(Small(ozrin::DefaultPreset()), source, output, cancel_, [&](double, double, std::uint64_t) {
        if (!fs::exists(output)) ozr::testing::WriteFileBytes(output, "made meanwhile");
      });
  EXPECT_EQ(result.status, ozrin::EncodeResult::Status::kFailed);
  EXPECT_THAT(result.error, ::testing::HasSubstr(output.string()));
  EXPECT_THAT(result.error, ::testing::HasSubstr("exists"));
  EXPECT_TRUE(ozr::testing::ReadFileBytes(output) == "made meanwhile") << "the file was replaced";
  EXPECT_THAT(ozr::testing::PartialOutputsOf(output), IsEmpty()) << "the finished bytes are not left behind";
}

}  // namespace
