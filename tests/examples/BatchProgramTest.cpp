// ozrin-batch as a user runs it: a separate process in a fresh HOME, without a
// terminal, checked through its outputs (read back with libavformat), its
// logs, its messages and its exit status. Most runs encode short sound-only
// sources with the sound-only preset, which keeps them fast; the default run
// encodes its own sample clips at the full frame.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FileBytes.h>
#include <TempHome.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "EndlessFeed.h"
#include "HeldFeed.h"
#include "MediaProbe.h"
#include "PartialOutputs.h"
#include "ProgramLogs.h"
#include "ProgramRun.h"
#include "batch/MediaEncode.h"
#include "batch/SizeText.h"
#include "batch/media/TestPatternClip.h"

namespace {

using ozr::testing::FolderEntries;
using ozr::testing::ReadFileBytes;
using ozr::testing::RunProgram;
using ozr::testing::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
namespace fs = std::filesystem;

const std::string kBatch = OZRIN_BATCH_PROGRAM;
const std::string kPrefs = OZRIN_PREFS_PROGRAM;

using ozr::testing::LogLines;
using ozr::testing::PrintedValue;

std::vector<std::string> RecordsWith(const std::vector<std::string>& records, const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& record : records)
    if (record.find(text) != std::string::npos) found.push_back(record);
  return found;
}

// Writes a Matroska file at `path` holding a video stream in a codec that the
// media libraries carry but cannot decode (AVS2, packets of filler) and a
// second of silent 16-bit stereo sound at 48 kHz.
void WriteClipWithUndecodableVideo(const fs::path& path) {
  AVFormatContext* format = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()), 0);
  AVStream* video = avformat_new_stream(format, nullptr);
  video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  video->codecpar->codec_id = AV_CODEC_ID_AVS2;
  video->codecpar->width = 320;
  video->codecpar->height = 180;
  video->time_base = {1, 25};
  AVStream* sound = avformat_new_stream(format, nullptr);
  sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  sound->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
  sound->codecpar->sample_rate = 48000;
  av_channel_layout_default(&sound->codecpar->ch_layout, 2);
  sound->time_base = {1, 48000};
  ASSERT_GE(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(avformat_write_header(format, nullptr), 0);
  AVPacket* packet = av_packet_alloc();
  for (int frame = 0; frame < 25; ++frame) {
    for (AVStream* stream : {video, sound}) {
      const bool isVideo = stream == video;
      ASSERT_GE(av_new_packet(packet, isVideo ? 64 : 1920 * 4), 0);
      std::memset(packet->data, isVideo ? 0x5A : 0, packet->size);
      packet->stream_index = stream->index;
      packet->pts = packet->dts = av_rescale_q(isVideo ? frame : frame * 1920,
                                               isVideo ? AVRational{1, 25} : AVRational{1, 48000}, stream->time_base);
      packet->duration =
          av_rescale_q(isVideo ? 1 : 1920, isVideo ? AVRational{1, 25} : AVRational{1, 48000}, stream->time_base);
      ASSERT_GE(av_interleaved_write_frame(format, packet), 0);
    }
  }
  av_packet_free(&packet);
  ASSERT_GE(av_write_trailer(format), 0);
  avio_closep(&format->pb);
  avformat_free_context(format);
}

// The lines of `err` that are not progress lines ("ozrin-batch: 45% of the
// batch...").
std::vector<std::string> LinesOtherThanProgress(const std::string& err) {
  std::vector<std::string> others;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (!std::regex_search(line, std::regex("^ozrin-batch: [0-9]+% of the batch"))) others.push_back(line);
  return others;
}

class BatchProgramTest : public ozr::testing::TempHomeTest {
 protected:
  void SetUp() override {
    // No window: these runs show no dialog, one line per job.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    media_ = home() / "media";
    fs::create_directories(media_);
    ozrin::media::WriteTestPatternClip(media_ / "interview.wav", {.seconds = 1, .width = 0});
    ozrin::media::WriteTestPatternClip(media_ / "b-roll.wav", {.seconds = 0.5, .width = 0});
  }

  fs::path media_;
};

TEST_F(BatchProgramTest, SourcesThatAreNotMediaFailTheirJobsAndTheBatchGoesOnAndASecondRunNumbersTheNames) {
  const std::string clip = ReadFileBytes(media_ / "interview.wav");
  WriteFileBytes(media_ / "cut.wav", clip.substr(0, 30));  // not even its whole header
  WriteFileBytes(media_ / "notes.txt", "Shot list\nscene 1: the harbour at dawn\n");
  const std::vector<std::string> sources = {(media_ / "interview.wav").string(), (media_ / "missing.wav").string(),
                                            (media_ / "cut.wav").string(), (media_ / "notes.txt").string(),
                                            (media_ / "b-roll.wav").string()};
  std::vector<std::string> arguments = {"--preset", "AAC Audio", "--jobs", "1"};
  arguments.insert(arguments.end(), sources.begin(), sources.end());

  const auto first = RunProgram(kBatch, arguments);
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_THAT(FolderEntries(media_), ::testing::ElementsAre("b-roll.m4a", "b-roll.wav", "cut.wav", "interview.m4a",
                                                            "interview.wav", "notes.txt"));
  for (const char* output : {"interview.m4a", "b-roll.m4a"}) {
    SCOPED_TRACE(output);
    const auto probe = ozr::testing::ProbeMedia(media_ / output);
    ASSERT_TRUE(probe);
    ASSERT_TRUE(probe->audio);
    EXPECT_EQ(probe->audio->codec, "aac");
  }
  EXPECT_THAT(first.err, HasSubstr("[2/5] " + sources[1] + ": cannot read the source: No such file or directory"));
  EXPECT_THAT(first.err, HasSubstr("[3/5] " + sources[2] + ": cannot read the source: "));
  EXPECT_THAT(first.err, HasSubstr("[4/5] " + sources[3] + ": cannot read the source: "));
  EXPECT_THAT(first.err, Not(HasSubstr("interview")));
  // The failed jobs are named again at the end.
  EXPECT_THAT(first.err, HasSubstr("ozrin-batch: not encoded: " + sources[1] +
                                   ": cannot read the source: No such file or directory\n"));
  EXPECT_THAT(first.out, HasSubstr("[1/5] " + sources[0] + " -> " + (media_ / "interview.m4a").string() +
                                   ": encoded, " + ozrin::SizeText(fs::file_size(media_ / "interview.m4a")) + " in 00:00:"));
  EXPECT_THAT(first.out, HasSubstr("Done: 2 files encoded, 3 failed, of 5 jobs"));
  EXPECT_THAT(first.out, HasSubstr("Presets used: AAC Audio(2)"));
  EXPECT_THAT(PrintedValue(first.out, "Elapsed:"), ::testing::MatchesRegex("[0-9][0-9]:[0-5][0-9]:[0-5][0-9]"));

  const fs::path encodingLog = PrintedValue(first.out, "Encoding log:");
  const fs::path errorLog = PrintedValue(first.out, "Error log:");
  ASSERT_TRUE(fs::exists(encodingLog)) << first.out;
  ASSERT_TRUE(fs::exists(errorLog)) << first.out;
  EXPECT_THAT(encodingLog.string(), ::testing::StartsWith(home().string()));

  const std::string stamp = "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} (AM|PM) : ";
  auto encoded = RecordsWith(LogLines(encodingLog), "Encoded ");
  ASSERT_THAT(encoded, SizeIs(2));
  EXPECT_TRUE(std::regex_match(
      encoded[0], std::regex(stamp + "Encoded \"" + sources[0] + "\" to \"" + (media_ / "interview.m4a").string() +
                             "\" with the preset \"AAC Audio\" .*")))
      << encoded[0];
  EXPECT_THAT(encoded[1], HasSubstr("to \"" + (media_ / "b-roll.m4a").string() + "\""));
  auto failed = RecordsWith(LogLines(errorLog), "Failed to encode ");
  ASSERT_THAT(failed, SizeIs(3));
  for (std::size_t i = 0; i < failed.size(); ++i)
    EXPECT_TRUE(std::regex_match(failed[i], std::regex(stamp + "Failed to encode \"" + sources[i + 1] +
                                                       "\" with the preset \"AAC Audio\": cannot read the source: .*")))
        << failed[i];
  EXPECT_THAT(RecordsWith(LogLines(encodingLog), "missing.wav"), IsEmpty());

  const auto second = RunProgram(kBatch, arguments);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_TRUE(fs::exists(media_ / "interview_1.m4a"));
  EXPECT_TRUE(fs::exists(media_ / "b-roll_1.m4a"));
  EXPECT_THAT(FolderEntries(media_), SizeIs(8));

  // Both runs' records, each batch parted from the next by two empty lines.
  const auto records = LogLines(encodingLog);
  encoded = RecordsWith(records, "Encoded ");
  ASSERT_THAT(encoded, SizeIs(4));
  EXPECT_THAT(encoded[2], HasSubstr("interview_1.m4a"));
  EXPECT_THAT(encoded[3], HasSubstr("b-roll_1.m4a"));
  const auto firstOfSecondBatch = std::find(records.begin(), records.end(), encoded[2]);
  ASSERT_GE(firstOfSecondBatch - records.begin(), 2);
  EXPECT_EQ(*(firstOfSecondBatch - 1), "");
  EXPECT_EQ(*(firstOfSecondBatch - 2), "");
  EXPECT_THAT(RecordsWith(LogLines(errorLog), "Failed to encode "), SizeIs(6));
}

TEST_F(BatchProgramTest, OutputFolderAndPresetNameForOneRunLeaveThePreferencesAsTheyWere) {
  const fs::path out = home() / "renders" / "today";
  const auto run = RunProgram(kBatch, {"--preset", "aac audio", "--append-preset-name", "--output-folder", out.string(),
                                       (media_ / "b-roll.wav").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(FolderEntries(out), ::testing::ElementsAre("b-roll_AAC Audio.m4a"));
  EXPECT_THAT(run.out, HasSubstr("Presets used: AAC Audio\n"));
  // Nothing of the run's own switch was saved: the preferences file was never written.
  EXPECT_FALSE(fs::exists(home() / "Documents" / "Velmora" / "Ozrin" / "11.0" / "OZRPrefs.xml"));

  const auto plain =
      RunProgram(kBatch, {"--preset=AAC Audio", "--output-folder=" + out.string(), (media_ / "b-roll.wav").string()});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_THAT(FolderEntries(out), ::testing::ElementsAre("b-roll.m4a", "b-roll_AAC Audio.m4a"));
}

// The program's codec installer answers from the linked media libraries: the
// HEVC preset, whose codec is installed on demand, encodes without anything
// being fetched or recorded.
TEST_F(BatchProgramTest, CodecInstalledOnDemandIsTheLinkedEncoder) {
  const auto run = RunProgram(kBatch, {"--preset", "HEVC-Master", (media_ / "b-roll.wav").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ozr::testing::ProbeMedia(media_ / "b-roll.mp4"));
  for (const auto& entry : fs::recursive_directory_iterator(home()))
    EXPECT_NE(entry.path().filename(), "Codecs") << entry.path();
}

TEST_F(BatchProgramTest, WithoutSourcesEncodesFreshSampleClipsWithTheDefaultPreset) {
  const auto run = RunProgram(kBatch, {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(LinesOtherThanProgress(run.err), IsEmpty());
  std::smatch match;
  ASSERT_TRUE(std::regex_search(run.out, match, std::regex("encoding 3 samples made in ([^\n]*)"))) << run.out;
  const fs::path samples = match[1].str();
  EXPECT_THAT(FolderEntries(samples), ::testing::ElementsAre("b-roll.mov", "b-roll.mp4", "interview.mov",
                                                             "interview.mp4", "voice-over.mp4", "voice-over.wav"));
  const struct {
    const char* output;
    double seconds;
    bool video;
  } outputs[] = {{"interview.mp4", 3, true}, {"b-roll.mp4", 2, true}, {"voice-over.mp4", 3, false}};
  for (const auto& expected : outputs) {
    SCOPED_TRACE(expected.output);
    const auto probe = ozr::testing::ProbeMedia(samples / expected.output);
    ASSERT_TRUE(probe);
    EXPECT_NEAR(probe->durationSeconds, expected.seconds, 1.0 / 25);
    ASSERT_TRUE(probe->audio);
    EXPECT_EQ(probe->audio->codec, "aac");
    ASSERT_EQ(probe->video.has_value(), expected.video);
    if (!expected.video) continue;
    EXPECT_EQ(probe->video->codec, "h264");
    EXPECT_EQ(probe->video->width, 640);  // the 640 x 360 samples keep their size: never enlarged
    EXPECT_EQ(probe->video->height, 360);
    EXPECT_NEAR(probe->video->frames, expected.seconds * 25, 1);
  }
  EXPECT_THAT(run.out, HasSubstr("Done: 3 files encoded, 0 failed, of 3 jobs"));
  const auto encoded = RecordsWith(LogLines(PrintedValue(run.out, "Encoding log:")), "Encoded ");
  ASSERT_THAT(encoded, SizeIs(3));
  for (const auto& expected : outputs)
    EXPECT_THAT(RecordsWith(encoded, (samples / expected.output).string()), SizeIs(1)) << expected.output;
  fs::remove_all(samples);
}

// A source whose name is not UTF-8 gives outputs named with its own bytes;
// the second run sees the first one's output on disk and numbers the name.
TEST_F(BatchProgramTest, OutputNamesKeepTheBytesOfASourceNameThatIsNotUtf8) {
  const std::string title = "caf\xE9 take\xFF";  // Latin-1, as an old camera names it
  ozrin::media::WriteTestPatternClip(media_ / (title + ".wav"), {.seconds = 0.5, .width = 0});
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    const auto result = RunProgram(kBatch, {(media_ / (title + ".wav")).string(), "--append-preset-name"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  EXPECT_THAT(FolderEntries(media_),
              ::testing::UnorderedElementsAre("b-roll.wav", "interview.wav", title + ".wav", title + "_H.264 1080p.mp4",
                                              title + "_H.264 1080p_1.mp4"));
}

TEST_F(BatchProgramTest, CommandLineOutsideTheBatch) {
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, "Usage: ozrin-batch [--preset NAME]", ""},
      {{"--version"}, 0, "ozrin-batch 11.1 (Ozrin 11.1.2)\n", ""},
      {{"--list-presets"}, 0, "H.264 1080p       .mp4   H.264 video 1920x1080, AAC audio 2 ch, MP4 (default)\n", ""},
      {{"--list-presets"}, 0, "AAC Audio         .m4a   AAC audio 2 ch, MPEG-4 audio (M4A)\n", ""},
      {{"--jobs", "0", "clip.mov"}, 2, "", "--jobs needs a whole number from 1 to 64"},
      {{"--jobs=65", "clip.mov"}, 2, "", "--jobs needs a whole number from 1 to 64"},
      {{"--jobs", "2x", "clip.mov"}, 2, "", "--jobs needs a whole number from 1 to 64"},
      {{"--jobs"}, 2, "", "--jobs needs a value"},
      {{"--list-presets", "--jobs", "2"}, 2, "", "--list-presets takes no sources or other options"},
      {{"--preset", "Nonesuch", "clip.mov"}, 2, "", "unknown preset \"Nonesuch\" (see --list-presets)"},
      {{"--preset"}, 2, "", "--preset needs a value"},
      {{"--output-folder="}, 2, "", "--output-folder needs a value"},
      {{"--frobnicate"}, 2, "", "unknown option --frobnicate"},
      {{"--list-presets", "clip.mov"}, 2, "", "--list-presets takes no sources or other options"},
      // --help and --version are the request wherever they stand.
      {{"clip.mov", "--help"}, 0, "Usage: ozrin-batch [--preset NAME]", ""},
      {{"--preset", "HEVC-Master", "clip.mov", "--version"}, 0, "ozrin-batch 11.1 (Ozrin 11.1.2)\n", ""},
      {{"--frobnicate", "--help"}, 0, "Usage: ozrin-batch [--preset NAME]", ""},
      // Sources that name no file.
      {{""}, 2, "", "an empty source name"},
      {{"clip.mov", ""}, 2, "", "an empty source name"},
      {{"-"}, 2, "", "standard input is not supported as a source"},
      {{"--help"}, 0, "--ui=WHERE             where the progress dialog shows", ""},
      {{"--help"}, 0, "there is a display (WAYLAND_DISPLAY or DISPLAY)", ""},
      {{"--ui=sideways", "clip.mov"}, 2, "", "--ui takes auto, desktop, terminal or none, not \"sideways\""},
      {{"--ui"}, 2, "", "--ui needs a value"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(::testing::PrintToString(testCase.arguments));
    const auto run = RunProgram(kBatch, testCase.arguments);
    EXPECT_EQ(run.exitCode, testCase.exitCode);
    EXPECT_THAT(run.out, HasSubstr(testCase.out));
    EXPECT_THAT(run.err, HasSubstr(testCase.err));
    if (testCase.exitCode != 0) EXPECT_THAT(run.out, IsEmpty());
  }
  // None of them started the library.
  EXPECT_FALSE(fs::exists(home() / ".config"));
}

// A display asked for by name that cannot be had fails the run before any
// job: no window without a display, no terminal dialog without a terminal.
TEST_F(BatchProgramTest, AnUnusableDisplayFailsTheRunOnlyWhenAskedFor) {
  for (const char* ui : {"--ui=desktop", "--ui=terminal"}) {
    SCOPED_TRACE(ui);
    const auto run = RunProgram(kBatch, {ui, (media_ / "b-roll.wav").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("ozrin-batch: cannot show the progress dialog: "));
    EXPECT_FALSE(fs::exists(media_ / "b-roll.mp4"));
  }
  // Chosen automatically, a window that cannot be opened gives way: no
  // terminal here either, so one line per job.
  setenv("DISPLAY", ":9999", 1);
  const auto run = RunProgram(kBatch, {(media_ / "b-roll.wav").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("[1/1] " + (media_ / "b-roll.wav").string() + " -> "));
}

// A stream that the media libraries cannot decode is left out, and the job's
// log record says so on a line of its own.
TEST_F(BatchProgramTest, AStreamThatCannotBeDecodedIsLeftOutAndTheLogSaysSo) {
  const fs::path source = media_ / "archive.mkv";
  WriteClipWithUndecodableVideo(source);
  const auto run = RunProgram(kBatch, {source.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto probe = ozr::testing::ProbeMedia(media_ / "archive.mp4");
  ASSERT_TRUE(probe);
  EXPECT_FALSE(probe->video);
  EXPECT_TRUE(probe->audio);
  const auto records = LogLines(PrintedValue(run.out, "Encoding log:"));
  const auto encoded = std::find_if(records.begin(), records.end(), [](const std::string& record) {
    return record.find("Encoded ") != std::string::npos;
  });
  ASSERT_NE(encoded, records.end());
  ASSERT_NE(encoded + 1, records.end());
  EXPECT_EQ(*(encoded + 1),
            "Left out the video stream (avs2) of \"" + source.string() + "\": the media libraries cannot decode it");
}

// With "IncrementOutputFilePath" off, an output that is already there fails
// its job before the source is read, and the batch goes on. The source is a
// pipe fed without end, which an encode would never finish.
TEST_F(BatchProgramTest, AnOutputAlreadyThereFailsItsJobBeforeTheSourceIsRead) {
  ASSERT_EQ(RunProgram(kPrefs, {"set", "IncrementOutputFilePath", "false"}).exitCode, 0);
  const fs::path live = media_ / "live.wav";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);
  WriteFileBytes(media_ / "live.m4a", "the user's own file");
  const auto run = RunProgram(kBatch, {"--preset", "AAC Audio", live.string(), (media_ / "b-roll.wav").string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("[1/2] " + live.string() + ": cannot write " + (media_ / "live.m4a").string() +
                                 ": a file already exists there; it was left as it is\n"));
  EXPECT_EQ(ReadFileBytes(media_ / "live.m4a"), "the user's own file");
  EXPECT_THAT(FolderEntries(media_), ::testing::ElementsAre("b-roll.m4a", "b-roll.wav", "interview.wav", "live.m4a",
                                                            "live.wav"));
}

// With "IncrementOutputFilePath" off, two sources of one name in different
// folders name one output: the job that claims it first encodes, and the
// other fails at once, before its source is read, instead of after a whole
// encode that cannot be put in place. Both sources are pipes fed without end,
// so only a job that fails early ends; the run is then interrupted.
TEST_F(BatchProgramTest, TwoJobsAtOnceOfOneOutputNameFailTheSecondBeforeItsSourceIsRead) {
  ASSERT_EQ(RunProgram(kPrefs, {"set", "IncrementOutputFilePath", "false"}).exitCode, 0);
  std::vector<std::unique_ptr<ozr::testing::EndlessFeed>> feeds;
  std::vector<std::string> arguments = {
      "--preset", "AAC Audio", "--ui", "none", "--jobs", "2", "--output-folder", (home() / "out").string()};
  for (const char* folder : {"a", "b"}) {
    fs::create_directories(media_ / folder);
    const fs::path live = media_ / folder / "clip.wav";
    ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
    feeds.push_back(std::make_unique<ozr::testing::EndlessFeed>(live));
    arguments.push_back(live.string());
  }
  ozr::testing::ProgramRun run(kBatch, arguments);
  const std::string expected =
      ": cannot write " + (home() / "out" / "clip.m4a").string() + ": another job of this batch writes it\n";
  // Waits for the failure, as long as a slow machine may take to start.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (run.ErrorSoFar().find(expected) == std::string::npos && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  run.Signal(SIGINT);
  const std::optional<ozr::testing::ProgramRun::Result> result = run.Wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exitCode, 130);
  EXPECT_THAT(result->err, HasSubstr(expected)) << "the second job was not failed before its encode";
}

// Without a dialog, a line of progress every few seconds on standard error
// shows the batch advancing: its share, then the job in hand with its own
// share, frame rate and speed, as far as they are known (a pipe of sound says
// no duration and has no frames). The source is a pipe fed without end.
TEST_F(BatchProgramTest, WithoutADialogAProgressLineComesEveryFewSeconds) {
  const fs::path live = media_ / "live.wav";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);
  ozr::testing::ProgramRun run(kBatch, {"--preset", "AAC Audio", live.string()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (run.ErrorSoFar().find(" of the batch") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.Signal(SIGINT);
  const auto result = run.Wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exitCode, 130);
  EXPECT_TRUE(std::regex_search(
      result->err, std::regex("(^|\\n)ozrin-batch: 0% of the batch; live\\.wav \\(1 of 1\\): [0-9]+\\.[0-9]+x\\n")))
      << result->err;
}

// Two runs at once that name their outputs alike (sources of the same name
// into one output folder) each write a partial file of their own: the run
// that ends first puts its output in place, the other fails saying the name
// is taken, and no run's bytes end up under the other's name. Run A's source
// is a pipe that stays open until run B has ended. A partial file that a
// killed run left is in nobody's way.
TEST_F(BatchProgramTest, TwoRunsAtOnceThatChooseTheSameOutputNeverShareIt) {
  const fs::path out = home() / "out";
  fs::create_directories(media_ / "a");
  fs::create_directories(media_ / "b");
  const fs::path sourceB = media_ / "b" / "clip.wav";
  fs::copy_file(media_ / "b-roll.wav", sourceB);
  const auto alone =
      RunProgram(kBatch, {"--preset", "AAC Audio", "--output-folder", (home() / "alone").string(), sourceB.string()});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  const std::string encodedB = ReadFileBytes(home() / "alone" / "clip.m4a");

  ozrin::media::WriteTestPatternClip(home() / "long.wav", {.seconds = 4, .width = 0});
  const std::string sound = ReadFileBytes(home() / "long.wav");
  const fs::path sourceA = media_ / "a" / "clip.wav";
  ASSERT_EQ(::mkfifo(sourceA.c_str(), 0600), 0);
  const std::size_t held = sound.size() * 3 / 4;
  ozr::testing::HeldFeed feed(sourceA, sound.substr(0, held), sound.substr(held));
  ozr::testing::ProgramRun runA(kBatch, {"--preset", "AAC Audio", "--output-folder", out.string(), sourceA.string()});
  ASSERT_TRUE(ozr::testing::WaitForPartialBytes(out / "clip.m4a")) << "run A never wrote its partial output";

  const auto runB = RunProgram(kBatch, {"--preset", "AAC Audio", "--output-folder", out.string(), sourceB.string()});
  feed.Release();
  const auto endA = runA.Wait();
  ASSERT_TRUE(endA);

  EXPECT_EQ(runB.exitCode, 0) << runB.err;
  EXPECT_THAT(runB.out, HasSubstr("[1/1] " + sourceB.string() + " -> " + (out / "clip.m4a").string() + ": encoded"));
  EXPECT_TRUE(ReadFileBytes(out / "clip.m4a") == encodedB) << "the output is not run B's encode";
  EXPECT_EQ(endA->exitCode, 1);
  EXPECT_THAT(endA->err, HasSubstr("[1/1] " + sourceA.string() + ": cannot write " + (out / "clip.m4a").string() +
                                   ": a file already exists there"));
  EXPECT_THAT(FolderEntries(out), ::testing::ElementsAre("clip.m4a"));

  WriteFileBytes(out / ".clip_1.m4a.partial", "left by a run that was killed");
  const auto later = RunProgram(kBatch, {"--preset", "AAC Audio", "--output-folder", out.string(), sourceB.string()});
  EXPECT_EQ(later.exitCode, 0) << later.err;
  EXPECT_TRUE(ReadFileBytes(out / "clip_1.m4a") == encodedB);
}

// An interrupt or terminate signal while a job encodes winds the batch down:
// the job's partial output is removed, the cancel logged, the remaining job
// never begun, and the exit status is that of a program the signal ended
// (130 for SIGINT, 143 for SIGTERM). The job's source is a pipe fed a sound
// stream without end, so the job is still encoding whenever the signal comes.
TEST_F(BatchProgramTest, ASignalCancelsTheBatchAndLeavesNoPartialOutput) {
  for (const auto [signal, exitCode] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path media = media_ / std::to_string(signal);
    fs::create_directories(media);
    fs::copy_file(media_ / "b-roll.wav", media / "b-roll.wav");
    fs::copy_file(media_ / "interview.wav", media / "interview.wav");
    const fs::path live = media / "live.wav";
    ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
    ozr::testing::EndlessFeed feed(live);
    ozr::testing::ProgramRun run(
        kBatch, {"--jobs", "1", (media / "b-roll.wav").string(), live.string(), (media / "interview.wav").string()});
    ASSERT_TRUE(ozr::testing::WaitForPartialBytes(media / "live.mp4")) << "the job never wrote its partial output";
    run.Signal(signal);
    const auto result = run.Wait();
    ASSERT_TRUE(result);

    EXPECT_EQ(result->exitCode, exitCode) << result->err;
    EXPECT_THAT(FolderEntries(media), ::testing::ElementsAre("b-roll.mp4", "b-roll.wav", "interview.wav", "live.wav"));
    EXPECT_THAT(result->err, HasSubstr("[2/3] " + live.string() + ": cancelled; no output was kept"));
    EXPECT_THAT(result->out, HasSubstr("Cancelled: 1 file encoded, 0 failed, of 3 jobs"));
    const auto cancelled = RecordsWith(LogLines(PrintedValue(result->out, "Error log:")), "Cancelled encoding ");
    // One error log for both runs: the second finds the first run's cancel too.
    ASSERT_THAT(cancelled, SizeIs(signal == SIGINT ? 1 : 2));
    EXPECT_THAT(cancelled.back(), HasSubstr("\"" + live.string() + "\""));
  }
}

// A run killed outright (SIGKILL, as by a crash or a power loss) while it
// encodes cannot remove its partial file; the next encode of the same output
// in that folder does, once no process holds it. The killed run's source is a
// pipe fed without end, so it is still encoding when the signal comes.
TEST_F(BatchProgramTest, APartialFileLeftByAKilledRunIsRemovedByTheNextEncodeOfItsOutput) {
  const fs::path out = home() / "out";
  fs::create_directories(media_ / "live");
  const fs::path live = media_ / "live" / "clip.wav";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  {
    ozr::testing::EndlessFeed feed(live);
    ozr::testing::ProgramRun run(kBatch, {"--preset", "AAC Audio", "--output-folder", out.string(), live.string()});
    ASSERT_TRUE(ozr::testing::WaitForPartialBytes(out / "clip.m4a")) << "the job never wrote its partial output";
    run.Signal(SIGKILL);
    const auto killed = run.Wait();
    ASSERT_TRUE(killed);
    EXPECT_EQ(killed->exitCode, -1);
  }
  ASSERT_THAT(ozr::testing::PartialOutputsOf(out / "clip.m4a"), SizeIs(1)) << "the killed run left no partial file";

  fs::create_directories(media_ / "again");
  fs::copy_file(media_ / "b-roll.wav", media_ / "again" / "clip.wav");
  const auto next = RunProgram(
      kBatch, {"--preset", "AAC Audio", "--output-folder", out.string(), (media_ / "again" / "clip.wav").string()});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_THAT(FolderEntries(out), ::testing::ElementsAre("clip.m4a"));
}

// Before its first encode a batch removes, from every folder it writes into,
// the partial files that no process holds, whatever output they were for: a
// killed run's leftover goes even when its source is not encoded again. A
// living run's partial file (its lock held) stays, as does whatever merely
// looks like a partial file, and so does everything in a folder the batch
// does not write into.
TEST_F(BatchProgramTest, ABatchRemovesTheUnheldPartialFilesOfEveryFolderItWritesInto) {
  const fs::path first = media_ / "first";
  const fs::path second = media_ / "second";
  const fs::path elsewhere = media_ / "elsewhere";
  for (const fs::path& folder : {first, second, elsewhere}) fs::create_directories(folder);
  fs::copy_file(media_ / "b-roll.wav", first / "one.wav");
  fs::copy_file(media_ / "b-roll.wav", second / "two.wav");
  const struct {
    std::string name;
    bool removed;
  } files[] = {
      {".gone.m4a.0badf00d.partial", true},   // a killed run's, for a source not encoded again
      {".one.mp4.c0ffee42.partial", true},    // a killed run's, for this output with another preset
      {".held.m4a.1234abcd.partial", false},  // a living run's
      {".gone.m4a.0BADF00D.partial", false},  // not of the partial form: capital digits
      {".gone.m4a.0badf00.partial", false},   // seven digits
      {"gone.m4a.0badf00d.partial", false},   // not hidden
      {".gone.m4a.0badf00d.partial.old", false}, {"..0badf00d.partial", false},  // no output name
      {".notes.txt.0badf00d.partial", false},  // of a file no preset writes: another program's
      {".gone.M4A.0badf00d.partial", false},   // nor is an extension in capitals
  };
  for (const fs::path& folder : {first, second, elsewhere})
    for (const auto& file : files) WriteFileBytes(folder / file.name, "left behind");
  const ozr::testing::LockHolder holdsFirst(first / ".held.m4a.1234abcd.partial");
  const ozr::testing::LockHolder holdsSecond(second / ".held.m4a.1234abcd.partial");
  ASSERT_TRUE(holdsFirst.Holding());
  ASSERT_TRUE(holdsSecond.Holding());

  const auto run =
      RunProgram(kBatch, {"--preset", "AAC Audio", (first / "one.wav").string(), (second / "two.wav").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(first / "one.m4a"));
  EXPECT_TRUE(fs::exists(second / "two.m4a"));
  for (const fs::path& folder : {first, second, elsewhere}) {
    for (const auto& file : files) {
      SCOPED_TRACE(folder.filename().string() + "/" + file.name);
      EXPECT_EQ(fs::exists(folder / file.name), folder == elsewhere || !file.removed);
    }
  }
}

// A run of ozrin-batch with standard error on a terminal of its own (100
// columns), standard input /dev/null and standard output the file `out`, as
// the terminal `term` names it. The terminal is read until it shows every one
// of `shown`, when the run is interrupted (SIGINT), or until the run ends.
struct TerminalRun {
  std::string screen;
  bool interrupted = false;
  int status = 0;  // as waitpid says
};
TerminalRun RunOnATerminal(const std::vector<std::string>& arguments, const char* term, const fs::path& out,
                           const std::vector<std::string>& shown) {
  std::vector<char*> argv{const_cast<char*>(kBatch.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 24;
  int terminal = -1;
  TerminalRun run;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) {
    ADD_FAILURE() << "no terminal: " << std::strerror(errno);
    return run;
  }
  if (pid == 0) {
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    setenv("TERM", term, 1);
    execv(kBatch.c_str(), argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd readable{terminal, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline || poll(&readable, 1, 100) < 0) break;
    if (readable.revents & POLLIN) {
      char buffer[4096];
      const ssize_t count = read(terminal, buffer, sizeof buffer);
      if (count <= 0) break;
      run.screen.append(buffer, static_cast<size_t>(count));
    } else if (readable.revents & (POLLHUP | POLLERR)) {
      break;
    }
    if (!run.interrupted && std::all_of(shown.begin(), shown.end(), [&run](const std::string& text) {
          return run.screen.find(text) != std::string::npos;
        })) {
      kill(pid, SIGINT);
      run.interrupted = true;
    }
  }
  if (!run.interrupted) kill(pid, SIGKILL);
  close(terminal);
  if (waitpid(pid, &run.status, 0) != pid) ADD_FAILURE() << "the run was not reaped";
  return run;
}

// With standard input not a terminal but standard error one, the dialog is
// still drawn there (Ctrl-C, the interrupt, then cancels), and standard
// output keeps only the results.
TEST_F(BatchProgramTest, TheDialogGoesToATerminalStandardErrorWhateverStandardInputIs) {
  const fs::path live = media_ / "live.wav";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);
  const fs::path out = home() / "out.txt";
  // Read the terminal until the dialog's frame shows, then interrupt.
  const TerminalRun run =
      RunOnATerminal({"--jobs", "1", live.string()}, "xterm-256color", out, {"Ozrin: H.264 1080p", "(1 of 1)"});
  ASSERT_TRUE(run.interrupted) << "no dialog on the terminal: " << run.screen;
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 130);
  EXPECT_THAT(run.screen, HasSubstr("[Cancel]"));
  // The box gives way once the batch is cancelled: erased from its first line down.
  EXPECT_NE(run.screen.find("\x1b[J", run.screen.rfind("[Cancel]")), std::string::npos)
      << "the box stayed on screen: " << run.screen;
  const std::string results = ReadFileBytes(out);
  EXPECT_THAT(results, HasSubstr("Cancelled: 0 files encoded, 0 failed, of 1 job"));
  EXPECT_THAT(results, Not(HasSubstr("\x1b[")));

  // And so it does once the batch is done.
  const TerminalRun done = RunOnATerminal({"--preset", "AAC Audio", (media_ / "b-roll.wav").string()}, "xterm-256color",
                                          out, {"a text no dialog shows"});
  ASSERT_TRUE(WIFEXITED(done.status));
  EXPECT_EQ(WEXITSTATUS(done.status), 0);
  ASSERT_NE(done.screen.rfind("[Cancel]"), std::string::npos) << done.screen;
  EXPECT_NE(done.screen.find("\x1b[J", done.screen.rfind("[Cancel]")), std::string::npos)
      << "the box stayed on screen: " << done.screen;
  EXPECT_THAT(ReadFileBytes(out), HasSubstr("Done: 1 file encoded, 0 failed, of 1 job"));
}

// A name with a newline, a tab or bytes that are not UTF-8 is printed escaped
// (\n, \t, \xHH) wherever the program prints it, so it never splits a line:
// the job lines and the failures named at the end here, and the progress line
// of a terminal that is not redrawn.
TEST_F(BatchProgramTest, NamesThatWouldSplitALineArePrintedEscaped) {
  const std::string title = "take 2\n\xff";
  ozrin::media::WriteTestPatternClip(media_ / (title + ".wav"), {.seconds = 0.5, .width = 0});
  const auto run = RunProgram(
      kBatch, {"--preset", "AAC Audio", (media_ / (title + ".wav")).string(), (media_ / "gone\t.wav").string()});
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_TRUE(fs::exists(media_ / "take 2-\xff.m4a"));  // a control character has no place in a file name
  const std::string folder = media_.string() + "/";
  EXPECT_THAT(run.out,
              HasSubstr("[1/2] " + folder + "take 2\\n\\xff.wav -> " + folder + "take 2-\\xff.m4a: encoded, "));
  const std::string failure = folder + "gone\\t.wav: cannot read the source: No such file or directory\n";
  EXPECT_THAT(run.err, HasSubstr("ozrin-batch: [2/2] " + failure));
  EXPECT_THAT(run.err, HasSubstr("ozrin-batch: not encoded: " + failure));
  for (const std::string& printed : {run.out, run.err}) {
    EXPECT_EQ(printed.find('\xff'), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\t'), std::string::npos) << printed;
    EXPECT_EQ(printed.find("2\n"), std::string::npos) << printed;
  }

  const fs::path live = media_ / "live\n\xff.wav";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);
  const TerminalRun onTerminal = RunOnATerminal({"--jobs", "1", live.string()}, "dumb", home() / "out.txt",
                                                {"Encoding live\\n\\xff.wav (1 of 1)"});
  EXPECT_TRUE(onTerminal.interrupted) << "no escaped name in the progress line: " << onTerminal.screen;
  EXPECT_EQ(onTerminal.screen.find("live\r\n"), std::string::npos) << onTerminal.screen;
}

// With several jobs at once, the dialog counts the files in hand rather than
// naming them all, so the time left after them always fits.
TEST_F(BatchProgramTest, WithSeveralJobsAtOnceTheDialogCountsTheFilesInHand) {
  std::vector<std::unique_ptr<ozr::testing::EndlessFeed>> feeds;
  std::vector<std::string> arguments = {"--preset", "AAC Audio", "--jobs", "2"};
  for (const char* name : {"first.wav", "second.wav"}) {
    const fs::path live = media_ / name;
    ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
    feeds.push_back(std::make_unique<ozr::testing::EndlessFeed>(live));
    arguments.push_back(live.string());
  }
  const TerminalRun run = RunOnATerminal(arguments, "dumb", home() / "out.txt", {"Encoding 2 files"});
  EXPECT_TRUE(run.interrupted) << "the files in hand are not counted: " << run.screen;
  EXPECT_EQ(run.screen.find("first.wav (1 of 2), "), std::string::npos) << run.screen;
}

}  // namespace
