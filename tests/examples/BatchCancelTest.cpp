// A batch cancelled through its dialog, in process and on the headless
// presenter, as a user's Cancel reaches it: the job in progress stops, leaves
// no partial output, releases its name and has its cancel logged; the
// remaining job is never begun.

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

#include "EndlessFeed.h"
#include "batch/EncodingBatch.h"
#include "batch/PassThroughEncode.h"
#include "host/HostText.h"

namespace {

using ozrin::JobReport;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

class BatchCancelTest : public ozr::testing::TempHomeTest {
 protected:
  void SetUp() override {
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

  fs::path media_;
};

TEST_F(BatchCancelTest, CancelStopsTheJobInProgressRemovesItsOutputAndReleasesItsName) {
  ozr::testing::WriteFileBytes(media_ / "first.mov", "first");
  ozr::testing::WriteFileBytes(media_ / "last.mov", "last");
  const fs::path live = media_ / "live.mov";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);

  // Once the live job has written part of its output, the user presses Cancel
  // on the dialog in front, on the UI thread.
  const fs::path partial = ozrin::PartialOutputPath(media_ / "live.mp4");
  std::atomic<bool> cancelReachedTheDialog{false};
  std::thread user([&] {
    if (!ozr::testing::WaitForBytes(partial)) return;
    OZR::foundation::OZRSharedAsyncExecutor::GetInstance()->Post([&] {
      if (qelui::ui::OS_Window* dialog = FrontWindow()) {
        dialog->OnCancelRequest();
        cancelReachedTheDialog = true;
      }
    });
  });

  ozrin::BatchRequest request;
  request.sources = {(media_ / "first.mov").string(), live.string(), (media_ / "last.mov").string()};
  request.preset = ozrin::DefaultPreset();
  std::vector<unsigned> endedOnTheBatchThread;
  request.onJobEnd = [&](const JobReport& job) { endedOnTheBatchThread.push_back(job.number); };
  ozrin::BatchOutcome outcome;
  {
    ozr::testing::Watchdog watchdog(std::chrono::seconds(60), "the cancelled batch");
    outcome = ozrin::RunEncodingBatch(std::move(request));
  }
  user.join();

  EXPECT_TRUE(cancelReachedTheDialog);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.jobCount, 3u);
  ASSERT_EQ(outcome.jobs.size(), 2u);
  EXPECT_EQ(outcome.jobs[0].outcome, JobReport::Outcome::kEncoded);
  EXPECT_EQ(outcome.jobs[1].outcome, JobReport::Outcome::kCancelled);
  EXPECT_EQ(outcome.jobs[1].output, (media_ / "live.mp4").string());
  EXPECT_GT(outcome.jobs[1].bytes, 0u);
  EXPECT_THAT(endedOnTheBatchThread, ElementsAre(1u, 2u));

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(media_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("first.mov", "first.mp4", "last.mov", "live.mov"));

  // Released: the same job asks for its name again and gets it unnumbered.
  EXPECT_EQ(ozrin::Utf8(OZR::foundation::AppUtils::PathUtils::UniqueName::GenerateAutomaticFileName(
                ozrin::Utf16(live.string()), u"mp4", {}, {}, {}, {})),
            (media_ / "live.mp4").string());

  const std::string errorLog =
      ozr::testing::ReadFileBytes(ozrin::Utf8(OZR::foundation::LogFile::GetInstance()->GetErrorLogFilePath()));
  const std::u16string text(reinterpret_cast<const char16_t*>(errorLog.data()), errorLog.size() / 2);
  EXPECT_THAT(ozrin::Utf8(text), HasSubstr(" : Cancelled encoding \"" + live.string() +
                                           "\" with the preset \"HEVC-Master\" by request; no output was kept"));
}

// A batch whose every job ends closes its dialog by itself.
TEST_F(BatchCancelTest, BatchThatEndsClosesItsDialogAndReleasesEveryName) {
  ozr::testing::WriteFileBytes(media_ / "a.mov", "a");
  ozrin::BatchRequest request;
  request.sources = {(media_ / "a.mov").string(), (media_ / "gone.mov").string()};
  request.preset = *ozrin::FindBuiltInPreset("mezzanine-mov");
  ozrin::BatchOutcome outcome;
  {
    ozr::testing::Watchdog watchdog(std::chrono::seconds(60), "the batch");
    outcome = ozrin::RunEncodingBatch(std::move(request));
  }
  EXPECT_FALSE(outcome.cancelled);
  ASSERT_EQ(outcome.jobs.size(), 2u);
  EXPECT_EQ(outcome.jobs[0].outcome, JobReport::Outcome::kEncoded);
  EXPECT_EQ(outcome.jobs[0].output, (media_ / "a_1.mov").string());  // a.mov itself is taken on disk
  EXPECT_EQ(outcome.jobs[1].outcome, JobReport::Outcome::kFailed);
  EXPECT_THAT(outcome.jobs[1].error, HasSubstr("cannot read the source"));
  EXPECT_EQ(FrontWindow(), nullptr);
  using OZR::foundation::AppUtils::PathUtils::UniqueName;
  EXPECT_EQ(ozrin::Utf8(UniqueName::GenerateAutomaticFileName(ozrin::Utf16((media_ / "gone.mov").string()), u"mov", {},
                                                              {}, {}, {})),
            (media_ / "gone.mov").string());
}

}  // namespace
