// ozrin-batch with its progress dialog in a window, on an X server that the
// test starts: a batch that finishes exits 0, one cancelled from the window
// (Esc, or Tab then Space on Cancel) exits 130.

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FileBytes.h>
#include <TempHome.h>
#include <XvfbServer.h>

#include "EndlessFeed.h"
#include "PartialOutputs.h"
#include "ProgramRun.h"
#include "batch/MediaEncode.h"
#include "batch/media/TestPatternClip.h"

namespace {

namespace fs = std::filesystem;
using ozr::testing::ShellOutput;
using ::testing::HasSubstr;

const std::string kBatch = OZRIN_BATCH_PROGRAM;
constexpr char kTitle[] = "Ozrin: H.264 1080p";

class BatchDesktopTest : public ozr::testing::SharedXvfbServerTest<ozr::testing::TempHomeTest> {
 protected:
  void SetUp() override {
    SharedXvfbServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    media_ = home() / "media";
    fs::create_directories(media_);
    ozrin::media::WriteTestPatternClip(media_ / "interview.wav", {.seconds = 1, .width = 0});
  }

  fs::path media_;
};

TEST_F(BatchDesktopTest, AFinishedBatchExitsZero) {
  const auto run =
      ozr::testing::RunProgram(kBatch, {"--ui=desktop", "--jobs", "1", (media_ / "interview.wav").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Done: 1 file encoded, 0 failed, of 1 job"));
  EXPECT_TRUE(fs::exists(media_ / "interview.mp4"));
}

TEST_F(BatchDesktopTest, EscInTheWindowCancelsAndExits130) {
  const fs::path live = media_ / "live.wav";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);
  ozr::testing::ProgramRun run(kBatch, {"--ui=desktop", "--jobs", "1", live.string()});
  ASSERT_TRUE(ozr::testing::WaitForPartialBytes(media_ / "live.mp4"));
  const std::string window = ShellOutput("xdotool search --sync --name '^" + std::string(kTitle) + "$'");
  ASSERT_FALSE(window.empty()) << "no window titled \"" << kTitle << "\"";
  ShellOutput("xdotool windowfocus --sync " + window + " key Escape");
  const auto result = run.Wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exitCode, 130) << result->err;
  EXPECT_THAT(result->out, HasSubstr("Cancelled: 0 files encoded, 0 failed, of 1 job"));
  EXPECT_THAT(ozr::testing::PartialOutputsOf(media_ / "live.mp4"), ::testing::IsEmpty());
}

// A keyboard user who presses Tab to look for the button, then Space, cancels:
// the window opens with Cancel focused, and one Tab from there leaves the
// focus on a control whose press cancels.
TEST_F(BatchDesktopTest, TabThenSpaceCancelsAndExits130) {
  const fs::path live = media_ / "live.wav";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);
  ozr::testing::ProgramRun run(kBatch, {"--ui=desktop", "--jobs", "1", live.string()});
  ASSERT_TRUE(ozr::testing::WaitForPartialBytes(media_ / "live.mp4"));
  const std::string window = ShellOutput("xdotool search --sync --name '^" + std::string(kTitle) + "$'");
  ASSERT_FALSE(window.empty()) << "no window titled \"" << kTitle << "\"";
  ShellOutput("xdotool windowfocus --sync " + window + " key Tab space");
  const auto result = run.Wait(std::chrono::seconds(30));
  ASSERT_TRUE(result) << "Tab then Space did not end the batch";
  EXPECT_EQ(result->exitCode, 130) << result->err;
  EXPECT_THAT(result->out, HasSubstr("Cancelled: 0 files encoded, 0 failed, of 1 job"));
  EXPECT_THAT(ozr::testing::PartialOutputsOf(media_ / "live.mp4"), ::testing::IsEmpty());
}

// A desktop without a session bus (no D-Bus, so no screen reader either): the
// window still opens, and the user's terminal shows only the program's own
// lines.
TEST_F(BatchDesktopTest, WithoutASessionBusTheWindowOpensAndTheToolkitPrintsNothing) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home() / "no-bus").string()).c_str(), 1);
  ::unsetenv("GTK_A11Y");
  ::unsetenv("AT_SPI_BUS_ADDRESS");
  const auto run =
      ozr::testing::RunProgram(kBatch, {"--ui=desktop", "--jobs", "1", (media_ / "interview.wav").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Done: 1 file encoded, 0 failed, of 1 job"));
  std::istringstream err(run.err);
  for (std::string line; std::getline(err, line);) EXPECT_THAT(line, ::testing::StartsWith("ozrin-batch: "));
}

}  // namespace
