// A batch cancelled through its dialog, in process and on the headless
// presenter, as a user's Cancel reaches it: the job in progress stops, leaves
// no partial output, releases its name and has its cancel logged; the
// remaining job is never begun. Also with several jobs at once, where the
// names and the log records must stay apart. The sources are sound only and
// the encoders run no threads of their own, so ThreadSanitizer sees every
// thread.

#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FileBytes.h>
#include <TempHome.h>
#include <Watchdog.h>
#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRLogFile.h>
#include <ozr/foundation/OZRPathUtils.h>
#include <ozr/foundation/OZRSharedAsyncExecutor.h>
#include <qelcore/utility/Unicode.h>
#include <qelui/ui/HeadlessPresenter.h>
#include <qelui/ui/OS_Window.h>

extern "C" {
#include <libavutil/log.h>
}

#include "EndlessFeed.h"
#include "PartialOutputs.h"
#include "batch/EncodingBatch.h"
#include "batch/MediaEncode.h"
#include "batch/media/TestPatternClip.h"
#include "host/HostText.h"

namespace {

using ozr::testing::FolderEntries;
using ozrin::JobReport;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

class BatchCancelTest : public ozr::testing::TempHomeTest {
 protected:
  void SetUp() override {
    av_log_set_level(AV_LOG_QUIET);
    OZR::foundation::InitQELCore();
    OZR::foundation::Initialize();
    media_ = home() / "media";
    fs::create_directories(media_);
  }
  void TearDown() override {
    OZR::foundation::LogFile::Terminate();
    OZR::foundation::Terminate();
  }

  // The headless presenter's front window, which is the batch's dialog while
  // it runs.
  static qelui::ui::OS_Window* FrontWindow() {
    auto headless = std::dynamic_pointer_cast<qelui::ui::HeadlessPresenter>(qelui::ui::GetDefaultPresenter());
    return headless ? headless->FrontWindow() : nullptr;
  }

  // A one-second tone in the container of the name's extension (".wav", ".mov").
  fs::path Sound(const fs::path& path) {
    ozrin::media::WriteTestPatternClip(path, {.seconds = 1, .width = 0});
    return path;
  }

  // The user presses Cancel on the dialog in front, on the UI thread, once
  // the partial file of every one of `outputs` has bytes in it.
  std::thread CancelOnceWritten(std::vector<fs::path> outputs) {
    return std::thread([this, outputs] {
      for (const fs::path& output : outputs)
        if (!ozr::testing::WaitForPartialBytes(output)) return;
      OZR::foundation::OZRSharedAsyncExecutor::GetInstance()->Post([this] {
        if (qelui::ui::OS_Window* dialog = FrontWindow()) {
          dialog->OnCancelRequest();
          cancelReachedTheDialog_ = true;
        }
      });
    });
  }

  // Runs the batch under its dialog; a batch that does not end in time fails
  // the test.
  static ozrin::BatchOutcome RunBatch(ozrin::BatchRequest request, const char* what) {
    ozr::testing::Watchdog watchdog(std::chrono::seconds(60), what);
    return ozrin::RunEncodingBatch(std::move(request));
  }

  static std::string ErrorLogText() {
    const std::string bytes =
        ozr::testing::ReadFileBytes(ozrin::Utf8(OZR::foundation::LogFile::GetInstance()->GetErrorLogFilePath()));
    return ozrin::Utf8(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
  }

  fs::path media_;
  std::atomic<bool> cancelReachedTheDialog_{false};
};

TEST_F(BatchCancelTest, CancelStopsTheJobInProgressRemovesItsOutputAndReleasesItsName) {
  Sound(media_ / "first.wav");
  Sound(media_ / "last.wav");
  const fs::path live = media_ / "live.wav";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);
  std::thread user = CancelOnceWritten({media_ / "live.m4a"});

  ozrin::BatchRequest request;
  request.sources = {(media_ / "first.wav").string(), live.string(), (media_ / "last.wav").string()};
  request.preset = *ozrin::FindBuiltInPreset("AAC Audio");
  request.jobs = 1;
  std::vector<unsigned> ended;
  request.onJobEnd = [&](const JobReport& job) { ended.push_back(job.number); };
  const ozrin::BatchOutcome outcome = RunBatch(std::move(request), "the cancelled batch");
  user.join();

  EXPECT_TRUE(cancelReachedTheDialog_);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.jobCount, 3u);
  ASSERT_EQ(outcome.jobs.size(), 2u);
  EXPECT_EQ(outcome.jobs[0].outcome, JobReport::Outcome::kEncoded);
  EXPECT_EQ(outcome.jobs[1].outcome, JobReport::Outcome::kCancelled);
  EXPECT_EQ(outcome.jobs[1].output, (media_ / "live.m4a").string());
  EXPECT_GT(outcome.jobs[1].bytes, 0u);
  EXPECT_THAT(ended, ElementsAre(1u, 2u));
  EXPECT_THAT(FolderEntries(media_), ElementsAre("first.m4a", "first.wav", "last.wav", "live.wav"));

  // Released: the same job asks for its name again and gets it unnumbered.
  EXPECT_EQ(ozrin::Utf8(OZR::foundation::AppUtils::PathUtils::UniqueName::GenerateAutomaticFileName(
                ozrin::Utf16(live.string()), u"m4a", {}, {}, {}, {})),
            (media_ / "live.m4a").string());
  EXPECT_THAT(ErrorLogText(), HasSubstr(" : Cancelled encoding \"" + live.string() +
                                        "\" with the preset \"AAC Audio\" by request; no output was kept"));
}

// With two jobs at once the dialog runs no sub-operation: its Cancel reaches
// the batch, which stops both encodes.
TEST_F(BatchCancelTest, CancelStopsEveryJobInProgressWhenSeveralRunAtOnce) {
  const fs::path liveA = media_ / "live-a.wav";
  const fs::path liveB = media_ / "live-b.wav";
  ASSERT_EQ(::mkfifo(liveA.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(liveB.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feedA(liveA);
  ozr::testing::EndlessFeed feedB(liveB);
  Sound(media_ / "later.wav");
  std::thread user = CancelOnceWritten({media_ / "live-a.m4a", media_ / "live-b.m4a"});

  ozrin::BatchRequest request;
  request.sources = {liveA.string(), liveB.string(), (media_ / "later.wav").string()};
  request.preset = *ozrin::FindBuiltInPreset("AAC Audio");
  request.jobs = 2;
  const ozrin::BatchOutcome outcome = RunBatch(std::move(request), "the cancelled batch");
  user.join();

  EXPECT_TRUE(cancelReachedTheDialog_);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_FALSE(outcome.completed);
  ASSERT_EQ(outcome.jobs.size(), 2u);
  for (const JobReport& job : outcome.jobs) EXPECT_EQ(job.outcome, JobReport::Outcome::kCancelled) << job.source;
  EXPECT_THAT(FolderEntries(media_), ElementsAre("later.wav", "live-a.wav", "live-b.wav"));
  EXPECT_EQ(FrontWindow(), nullptr);
}

// A batch whose every job ends closes its dialog by itself.
TEST_F(BatchCancelTest, BatchThatEndsClosesItsDialogAndReleasesEveryName) {
  Sound(media_ / "a.mov");
  ozrin::BatchRequest request;
  request.sources = {(media_ / "a.mov").string(), (media_ / "gone.mov").string()};
  request.preset = *ozrin::FindBuiltInPreset("prores 422 hq");
  request.jobs = 1;
  const ozrin::BatchOutcome outcome = RunBatch(std::move(request), "the batch");
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_TRUE(outcome.completed);
  ASSERT_EQ(outcome.jobs.size(), 2u);
  EXPECT_EQ(outcome.jobs[0].outcome, JobReport::Outcome::kEncoded);
  EXPECT_EQ(outcome.jobs[0].output, (media_ / "a_1.mov").string());  // a.mov itself is taken on disk
  EXPECT_EQ(outcome.jobs[1].outcome, JobReport::Outcome::kFailed);
  EXPECT_THAT(outcome.jobs[1].error, HasSubstr("cannot read the source: No such file or directory"));
  EXPECT_EQ(FrontWindow(), nullptr);
  using OZR::foundation::AppUtils::PathUtils::UniqueName;
  EXPECT_EQ(ozrin::Utf8(UniqueName::GenerateAutomaticFileName(ozrin::Utf16((media_ / "gone.mov").string()), u"mov", {},
                                                              {}, {}, {})),
            (media_ / "gone.mov").string());
}

// A preset whose encoder the linked libraries lack fails each job with the
// codec's name, before anything is written.
TEST_F(BatchCancelTest, PresetWhoseEncoderIsMissingFailsEachJobNamingTheCodec) {
  ozrin::BatchRequest request;
  request.sources = {Sound(media_ / "a.wav").string(), Sound(media_ / "b.wav").string()};
  request.preset = *ozrin::FindBuiltInPreset("AAC Audio");
  request.preset.output.audio->encoder = "nonesuch";
  request.preset.output.audio->codecName = "Nonesuch";
  request.jobs = 1;
  const ozrin::BatchOutcome outcome = RunBatch(std::move(request), "the batch");
  ASSERT_EQ(outcome.jobs.size(), 2u);
  for (const JobReport& job : outcome.jobs) {
    EXPECT_EQ(job.outcome, JobReport::Outcome::kFailed);
    EXPECT_EQ(job.error, "the Nonesuch audio codec is missing: the media libraries have no encoder \"nonesuch\"");
  }
  EXPECT_THAT(FolderEntries(media_), ElementsAre("a.wav", "b.wav"));
  EXPECT_THAT(ErrorLogText(), HasSubstr("Failed to encode \"" + (media_ / "b.wav").string() +
                                        "\" with the preset \"AAC Audio\": the Nonesuch audio codec is missing"));
}

// Jobs at once claim their names one after another, so sources of the same
// name written to one folder never share an output, and each job's record
// reaches the log whole.
TEST_F(BatchCancelTest, JobsAtOnceGetOutputsOfTheirOwnAndARecordEach) {
  ozrin::BatchRequest request;
  for (const char* folder : {"day1", "day2", "day3", "day4"}) {
    fs::create_directories(media_ / folder);
    request.sources.push_back(Sound(media_ / folder / "take.wav").string());
  }
  request.preset = *ozrin::FindBuiltInPreset("AAC Audio");
  request.outputFolder = (media_ / "renders").string();
  fs::create_directories(request.outputFolder);
  request.jobs = 4;
  std::atomic<int> endedAtOnce{0};
  bool overlapped = false;
  request.onJobEnd = [&](const JobReport&) {
    overlapped = overlapped || ++endedAtOnce > 1;
    --endedAtOnce;
  };
  const ozrin::BatchOutcome outcome = RunBatch(std::move(request), "the batch");
  EXPECT_TRUE(outcome.completed);
  EXPECT_FALSE(overlapped);  // one call at a time
  ASSERT_EQ(outcome.jobs.size(), 4u);
  std::vector<std::string> outputs;
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(outcome.jobs[i].number, i + 1);
    EXPECT_EQ(outcome.jobs[i].outcome, JobReport::Outcome::kEncoded) << outcome.jobs[i].error;
    outputs.push_back(fs::path(outcome.jobs[i].output).filename().string());
  }
  std::sort(outputs.begin(), outputs.end());
  EXPECT_THAT(outputs, ElementsAre("take.m4a", "take_1.m4a", "take_2.m4a", "take_3.m4a"));
  EXPECT_THAT(FolderEntries(media_ / "renders"), ElementsAre("take.m4a", "take_1.m4a", "take_2.m4a", "take_3.m4a"));

  const std::string log =
      ozr::testing::ReadFileBytes(ozrin::Utf8(OZR::foundation::LogFile::GetInstance()->GetLogFilePath()));
  const std::string text = ozrin::Utf8(std::u16string(reinterpret_cast<const char16_t*>(log.data()), log.size() / 2));
  for (const JobReport& job : outcome.jobs)
    EXPECT_THAT(text,
                HasSubstr("Encoded \"" + job.source + "\" to \"" + job.output + "\" with the preset \"AAC Audio\" ("));
}

}  // namespace
