// ozrin-batch as a user runs it: a separate process in a fresh HOME, without a
// terminal, checked through its outputs, its logs, its messages and its exit
// status.

#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FileBytes.h>
#include <TempHome.h>
#include <qelcore/utility/Unicode.h>

#include "EndlessFeed.h"
#include "ProgramRun.h"
#include "batch/PassThroughEncode.h"

namespace {

using ozr::testing::ReadFileBytes;
using ozr::testing::RunProgram;
using ozr::testing::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
namespace fs = std::filesystem;

const std::string kBatch = OZRIN_BATCH_PROGRAM;

// The value printed after `label` on a line of `out`.
std::string PrintedValue(const std::string& out, const std::string& label) {
  std::smatch match;
  if (!std::regex_search(out, match, std::regex(label + " *([^\n]*)"))) return {};
  return match[1];
}

// The records of a UTF-16LE log, one per element: the text after each CR LF.
std::vector<std::string> LogRecords(const fs::path& log) {
  std::string bytes = ReadFileBytes(log);
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  if (!text.empty() && text.front() == u'\xFEFF') text.erase(0, 1);
  const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(text);
  std::vector<std::string> records;
  std::string all(utf8.data(), utf8.size());
  for (std::size_t start = 0; (start = all.find("\r\n", start)) != std::string::npos;) {
    start += 2;
    const std::size_t end = all.find("\r\n", start);
    records.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return records;
}

std::vector<std::string> RecordsWith(const std::vector<std::string>& records, const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& record : records)
    if (record.find(text) != std::string::npos) found.push_back(record);
  return found;
}

// The names of the files in `folder` (hidden ones included), sorted.
std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BatchProgramTest : public ozr::testing::TempHomeTest {
 protected:
  void SetUp() override {
    media_ = home() / "media";
    fs::create_directories(media_);
    WriteFileBytes(media_ / "interview.mov", std::string(3 << 20, 'i') + "end of interview");
    WriteFileBytes(media_ / "b-roll.mov", "a short b-roll");
  }

  std::vector<std::string> Sources() const {
    return {(media_ / "interview.mov").string(), (media_ / "missing.mov").string(), (media_ / "b-roll.mov").string()};
  }

  fs::path media_;
};

TEST_F(BatchProgramTest, UnreadableSourceFailsItsJobAndTheBatchGoesOnAndASecondRunNumbersTheNames) {
  const auto first = RunProgram(kBatch, Sources());
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_THAT(FileNames(media_), ::testing::ElementsAre("b-roll.mov", "b-roll.mp4", "interview.mov", "interview.mp4"));
  EXPECT_EQ(ReadFileBytes(media_ / "interview.mp4"), ReadFileBytes(media_ / "interview.mov"));
  EXPECT_EQ(ReadFileBytes(media_ / "b-roll.mp4"), "a short b-roll");
  EXPECT_THAT(first.err, HasSubstr("missing.mov: cannot read the source: No such file or directory"));
  EXPECT_THAT(first.err, Not(HasSubstr("interview")));
  EXPECT_THAT(first.out, HasSubstr("[1/3] " + (media_ / "interview.mov").string() + " -> " +
                                   (media_ / "interview.mp4").string() + ": encoded, 3145744 bytes"));
  EXPECT_THAT(first.out, HasSubstr("installed the HEVC video codec"));
  EXPECT_THAT(first.out, HasSubstr("Done: 2 files encoded, 1 failed, of 3 jobs"));
  EXPECT_THAT(first.out, HasSubstr("Presets used: HEVC-Master(2)"));
  EXPECT_THAT(PrintedValue(first.out, "Elapsed:"), ::testing::MatchesRegex("[0-9][0-9]:[0-5][0-9]:[0-5][0-9]"));

  const fs::path encodingLog = PrintedValue(first.out, "Encoding log:");
  const fs::path errorLog = PrintedValue(first.out, "Error log:");
  ASSERT_TRUE(fs::exists(encodingLog)) << first.out;
  ASSERT_TRUE(fs::exists(errorLog)) << first.out;
  EXPECT_THAT(encodingLog.string(), ::testing::StartsWith(home().string()));

  const std::string stamp = "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} (AM|PM) : ";
  auto encoded = RecordsWith(LogRecords(encodingLog), "Encoded ");
  ASSERT_THAT(encoded, SizeIs(2));
  EXPECT_TRUE(std::regex_match(
      encoded[0], std::regex(stamp + "Encoded \"" + (media_ / "interview.mov").string() + "\" to \"" +
                             (media_ / "interview.mp4").string() + "\" with the preset \"HEVC-Master\" .*")))
      << encoded[0];
  EXPECT_THAT(encoded[1], HasSubstr("to \"" + (media_ / "b-roll.mp4").string() + "\""));
  auto failed = RecordsWith(LogRecords(errorLog), "Failed to encode ");
  ASSERT_THAT(failed, SizeIs(1));
  EXPECT_TRUE(std::regex_match(failed[0], std::regex(stamp + "Failed to encode \"" + (media_ / "missing.mov").string() +
                                                     "\" with the preset \"HEVC-Master\": cannot read the source: .*")))
      << failed[0];
  EXPECT_THAT(RecordsWith(LogRecords(encodingLog), "missing.mov"), IsEmpty());

  const auto second = RunProgram(kBatch, Sources());
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_TRUE(fs::exists(media_ / "interview_1.mp4"));
  EXPECT_TRUE(fs::exists(media_ / "b-roll_1.mp4"));
  EXPECT_THAT(FileNames(media_), SizeIs(6));
  EXPECT_THAT(second.out, Not(HasSubstr("installed the")));  // the codec stayed installed

  // Both runs' records, each batch parted from the next by two empty lines.
  const auto records = LogRecords(encodingLog);
  encoded = RecordsWith(records, "Encoded ");
  ASSERT_THAT(encoded, SizeIs(4));
  EXPECT_THAT(encoded[2], HasSubstr("interview_1.mp4"));
  EXPECT_THAT(encoded[3], HasSubstr("b-roll_1.mp4"));
  const auto firstOfSecondBatch = std::find(records.begin(), records.end(), encoded[2]);
  ASSERT_GE(firstOfSecondBatch - records.begin(), 2);
  EXPECT_EQ(*(firstOfSecondBatch - 1), "");
  EXPECT_EQ(*(firstOfSecondBatch - 2), "");
  EXPECT_THAT(RecordsWith(LogRecords(errorLog), "Failed to encode "), SizeIs(2));
}

TEST_F(BatchProgramTest, OutputFolderAndPresetNameForOneRunLeaveThePreferencesAsTheyWere) {
  const fs::path out = home() / "renders" / "today";
  const auto run = RunProgram(kBatch, {"--preset", "stereo-wav", "--append-preset-name", "--output-folder",
                                       out.string(), (media_ / "b-roll.mov").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(FileNames(out), ::testing::ElementsAre("b-roll_Stereo-WAV.wav"));
  EXPECT_THAT(run.out, HasSubstr("Presets used: Stereo-WAV\n"));
  // Nothing of the run's own switch was saved: the preferences file was never written.
  EXPECT_FALSE(fs::exists(home() / "Documents" / "Velmora" / "Ozrin" / "11.0" / "OZRPrefs.xml"));

  const auto plain =
      RunProgram(kBatch, {"--preset=Stereo-WAV", "--output-folder=" + out.string(), (media_ / "b-roll.mov").string()});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_THAT(FileNames(out), ::testing::ElementsAre("b-roll.wav", "b-roll_Stereo-WAV.wav"));
}

TEST_F(BatchProgramTest, WithoutSourcesEncodesFreshSamplesWithTheDefaultPreset) {
  const auto run = RunProgram(kBatch, {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  std::smatch match;
  ASSERT_TRUE(std::regex_search(run.out, match, std::regex("encoding 3 samples made in ([^\n]*)"))) << run.out;
  const fs::path samples = match[1].str();
  EXPECT_THAT(FileNames(samples), ::testing::ElementsAre("b-roll.mov", "b-roll.mp4", "interview.mov", "interview.mp4",
                                                         "voice-over.mp4", "voice-over.wav"));
  EXPECT_EQ(ReadFileBytes(samples / "voice-over.mp4"), ReadFileBytes(samples / "voice-over.wav"));
  EXPECT_THAT(run.out, HasSubstr("Done: 3 files encoded, 0 failed, of 3 jobs"));
  EXPECT_THAT(RecordsWith(LogRecords(PrintedValue(run.out, "Encoding log:")), "Encoded "), SizeIs(3));
  fs::remove_all(samples);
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
      {{"--list-presets"}, 0, "Dolby-Surround    MPG4  audio DOLB 6 ch", ""},
      {{"--preset", "Nonesuch", "clip.mov"}, 2, "", "unknown preset \"Nonesuch\" (see --list-presets)"},
      {{"--preset"}, 2, "", "--preset needs a value"},
      {{"--output-folder="}, 2, "", "--output-folder needs a value"},
      {{"--frobnicate"}, 2, "", "unknown option --frobnicate"},
      {{"--version", "clip.mov"}, 2, "", "take no sources or other options"},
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

// An interrupt while a job encodes winds the batch down: the job's partial
// output is removed, the cancel logged, the remaining job never begun, exit
// status 130. The job's source is a pipe fed without end, so the job is
// still encoding whenever the interrupt comes.
TEST_F(BatchProgramTest, InterruptCancelsTheBatchAndLeavesNoPartialOutput) {
  const fs::path live = media_ / "live.mov";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);
  ozr::testing::ProgramRun run(kBatch,
                               {(media_ / "b-roll.mov").string(), live.string(), (media_ / "interview.mov").string()});
  ASSERT_TRUE(ozr::testing::WaitForBytes(ozrin::PartialOutputPath(media_ / "live.mp4")))
      << "the job never wrote its partial output";
  run.Signal(SIGINT);
  const auto result = run.Wait();
  ASSERT_TRUE(result);

  EXPECT_EQ(result->exitCode, 130) << result->err;
  EXPECT_THAT(FileNames(media_), ::testing::ElementsAre("b-roll.mov", "b-roll.mp4", "interview.mov", "live.mov"));
  EXPECT_THAT(result->err, HasSubstr("[2/3] " + live.string() + ": cancelled; no output was kept"));
  EXPECT_THAT(result->out, HasSubstr("Cancelled: 1 file encoded, 0 failed, of 3 jobs"));
  const auto cancelled = RecordsWith(LogRecords(PrintedValue(result->out, "Error log:")), "Cancelled encoding ");
  ASSERT_THAT(cancelled, SizeIs(1));
  EXPECT_THAT(cancelled[0], HasSubstr("\"" + live.string() + "\""));
}

}  // namespace
