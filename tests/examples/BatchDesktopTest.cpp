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
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <AccessibilityBus.h>
#include <AccessibilityTree.h>
#include <Eventually.h>
#include <FileBytes.h>
#include <TempHome.h>
#include <XWindowPicture.h>
#include <XvfbServer.h>

#include "EndlessFeed.h"
#include "PartialOutputs.h"
#include "ProgramRun.h"
#include "batch/MediaEncode.h"
#include "batch/media/TestPatternClip.h"

namespace {

namespace fs = std::filesystem;
using ozr::testing::Eventually;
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

// Keys a user cancels with: Esc, or Tab to look for the button, then Space
// (the window opens with Cancel focused, and one Tab from there leaves the
// focus on a control whose press cancels). Either exits 130, nothing partial
// left.
TEST_F(BatchDesktopTest, EscOrTabThenSpaceInTheWindowCancelsAndExits130) {
  for (const char* keys : {"Escape", "Tab space"}) {
    SCOPED_TRACE(keys);
    const fs::path live = media_ / "live.wav";
    fs::remove(live);
    ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
    ozr::testing::EndlessFeed feed(live);
    ozr::testing::ProgramRun run(kBatch, {"--ui=desktop", "--jobs", "1", live.string()});
    ASSERT_TRUE(ozr::testing::WaitForPartialBytes(media_ / "live.mp4"));
    const std::string window = ShellOutput("xdotool search --sync --name '^" + std::string(kTitle) + "$'");
    ASSERT_FALSE(window.empty()) << "no window titled \"" << kTitle << "\"";
    // A key pressed before the window is first drawn may reach it before GTK
    // has given Cancel the focus: the keys wait for the button on the screen.
    const ozr::testing::XConnection display;
    ASSERT_TRUE(Eventually([&] {
      int x = 0, y = 0;
      return ozr::testing::WindowPicture(display, std::stoul(window)).CentreOfLastRow(x, y);
    })) << "the window was never drawn";
    ShellOutput("xdotool windowfocus --sync " + window + " key " + keys);
    const auto result = run.Wait(std::chrono::seconds(30));
    ASSERT_TRUE(result) << "the keys did not end the batch";
    EXPECT_EQ(result->exitCode, 130) << result->err;
    EXPECT_THAT(result->out, HasSubstr("Cancelled: 0 files encoded, 0 failed, of 1 job"));
    EXPECT_THAT(ozr::testing::PartialOutputsOf(media_ / "live.mp4"), ::testing::IsEmpty());
  }
}

// Whether every line of `err` is the program's own (or the test's own session
// bus's): nothing of the toolkit's reaches the user's terminal.
::testing::AssertionResult OnlyOwnLines(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("ozrin-batch: ", 0) != 0 && line.rfind("dbus-daemon[", 0) != 0)
      return ::testing::AssertionFailure() << "a line not of the program's own: \"" << line << "\" in:\n" << err;
  return ::testing::AssertionSuccess();
}

// Desktops where no screen reader can listen: no session bus at all (no
// D-Bus), or one without the accessibility bus (no at-spi2-core). The window
// still opens, and the user's terminal shows only the program's own lines.
TEST_F(BatchDesktopTest, WhereNoScreenReaderCanListenTheWindowOpensAndTheToolkitPrintsNothing) {
  ::unsetenv("GTK_A11Y");
  ::unsetenv("AT_SPI_BUS_ADDRESS");
  const fs::path bareSession = home() / "bare-session.conf";
  ozr::testing::WriteFileBytes(bareSession,
                               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  const std::string source = (media_ / "interview.wav").string();
  const struct {
    const char* desktop;
    std::string program;
    std::vector<std::string> arguments;
  } cases[] = {
      {"no session bus", kBatch, {"--ui=desktop", "--jobs", "1", source}},
      {"a session bus without the accessibility bus",
       ozr::testing::FindProgram("dbus-run-session"),
       {"--config-file=" + bareSession.string(), "--", kBatch, "--ui=desktop", "--jobs", "1", source}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.desktop);
    if (testCase.program.empty()) {
      ADD_FAILURE() << "dbus-run-session (Debian's dbus-daemon) is not installed";
      continue;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home() / "no-bus").string()).c_str(), 1);
    fs::remove(media_ / "interview.mp4");
    const auto run = ozr::testing::RunProgram(testCase.program, testCase.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Done: 1 file encoded, 0 failed, of 1 job"));
    EXPECT_TRUE(OnlyOwnLines(run.err));
  }
}

// An accessibility bus that the display announces while the program has no
// session bus of its own to find it on: a screen reader still reads the
// window, and the toolkit says nothing about the missing session bus.
TEST_F(BatchDesktopTest, AScreenReaderReadsTheWindowThroughTheBusTheDisplayAnnounces) {
  if (const std::string missing = ozr::testing::AccessibilityBus::MissingProgram(); !missing.empty())
    GTEST_SKIP() << missing;
  ozr::testing::AccessibilityBus bus;
  ASSERT_TRUE(bus.Started()) << bus.Error();
  // Both the program and the reader find the bus through the display alone.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home() / "no-bus").string()).c_str(), 1);
  const fs::path live = media_ / "live.wav";
  ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);
  ozr::testing::EndlessFeed feed(live);
  ozr::testing::ProgramRun run(kBatch, {"--ui=desktop", "--jobs", "1", live.string()});
  const auto tree = ozr::testing::ReadAccessibilityTree(kTitle);
  EXPECT_TRUE(ozr::testing::FindAccessible(tree, "push button", "Cancel")) << ozr::testing::Describe(tree);
  EXPECT_TRUE(ozr::testing::FindAccessible(tree, "progress bar")) << ozr::testing::Describe(tree);
  EXPECT_EQ(ozr::testing::ClickButton(kTitle, "Cancel"), "clicked");
  const auto result = run.Wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exitCode, 130) << result->err;
  EXPECT_TRUE(OnlyOwnLines(result->err));
}

}  // namespace
