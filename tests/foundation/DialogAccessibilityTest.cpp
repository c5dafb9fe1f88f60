// The batch progress dialog's window as a screen reader and a keyboard user
// meet it, on an X server started by the test: its accessibility tree, read
// through AT-SPI on an accessibility bus of the test's own, holds a progress
// bar whose value advances, a label saying the job and a push button
// "Cancel" whose action cancels the batch; from the keyboard, Space and
// Return on the Cancel button the window opens with cancel the batch.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelui/gtk/GtkPresenter.h>

#include "AccessibilityTree.h"
#include "WindowBatchTest.h"
#include "XvfbServer.h"

namespace {

using ozr::testing::Accessible;
using ozr::testing::Eventually;
using ozr::testing::FindAccessible;
using ozr::testing::ReadAccessibilityTree;
using ozr::testing::ShellOutput;
using ozr::testing::WindowBatchScript;
using ozr::testing::WindowBatchTest;

constexpr char kFirstJob[] = "Encoding clip_3.mov (3 of 8)";
constexpr char kSecondJob[] = "Encoding clip_4.mov (4 of 8)";

// The batch the tests run: its worker says it encodes kFirstJob, then moves
// the bar slowly on (a fortieth of the way a second, never reaching the end,
// so that two reads a moment apart see it further along), and says
// kSecondJob once nextJob_ is set.
const WindowBatchScript kJobs{
    .job = kFirstJob, .nextJob = kSecondJob, .step = 0.0001f, .atTheEnd = WindowBatchScript::AtTheEnd::kStopsShort};

// Reads the window's tree until `wanted` holds of it, at most kPatience;
// the last tree read.
std::vector<Accessible> TreeWhen(const std::function<bool(const std::vector<Accessible>&)>& wanted) {
  std::vector<Accessible> tree;
  Eventually([&] {
    tree = ReadAccessibilityTree(WindowBatchTest::kTitle);
    return wanted(tree);
  });
  return tree;
}

// The batch's window read on an accessibility bus of the test's own.
class DialogAccessibilityTest : public WindowBatchTest {
 protected:
  DialogAccessibilityTest() : WindowBatchTest(/*startsAccessibilityBus=*/true) {}
};

// The batch's window used from the keyboard alone.
class DialogKeyboardTest : public WindowBatchTest {};

TEST_F(DialogAccessibilityTest, AScreenReaderFollowsTheBarAndTheJobAndCancelsThroughTheButton) {
  const bool completed = RunBatch(kJobs, [&](unsigned long) {
    // The bar, the job's text and the focused Cancel button.
    const auto shown = [](const std::vector<Accessible>& tree) {
      const auto bar = FindAccessible(tree, "progress bar");
      return bar && bar->value && *bar->value > 0 && FindAccessible(tree, "label", kFirstJob) &&
             FindAccessible(tree, "push button", "Cancel");
    };
    const std::vector<Accessible> first = TreeWhen(shown);
    ASSERT_TRUE(shown(first)) << "no progress bar with a value, label \"" << kFirstJob
                              << "\" and push button \"Cancel\" in:\n"
                              << ozr::testing::Describe(first);
    const Accessible cancel = *FindAccessible(first, "push button", "Cancel");
    EXPECT_NE(std::find(cancel.actions.begin(), cancel.actions.end(), "click"), cancel.actions.end())
        << ozr::testing::Describe(first);
    EXPECT_TRUE(cancel.focused) << "Cancel has not the keyboard focus:\n" << ozr::testing::Describe(first);

    // Read again, the bar further along.
    const double earlier = *FindAccessible(first, "progress bar")->value;
    const std::vector<Accessible> later = TreeWhen([&](const std::vector<Accessible>& tree) {
      const auto bar = FindAccessible(tree, "progress bar");
      return bar && bar->value && *bar->value > earlier;
    });
    EXPECT_TRUE(FindAccessible(later, "progress bar") && *FindAccessible(later, "progress bar")->value > earlier)
        << "the bar's value stayed at " << earlier << ":\n"
        << ozr::testing::Describe(later);

    // The next job's text replaces the first.
    nextJob_ = true;
    const std::vector<Accessible> next = TreeWhen([](const std::vector<Accessible>& tree) {
      return FindAccessible(tree, "label", kSecondJob) && !FindAccessible(tree, "label", kFirstJob);
    });
    EXPECT_TRUE(FindAccessible(next, "label", kSecondJob) && !FindAccessible(next, "label", kFirstJob))
        << "the label did not come to say \"" << kSecondJob << "\":\n"
        << ozr::testing::Describe(next);

    EXPECT_EQ(ozr::testing::ClickButton(kTitle, "Cancel"), "clicked");
  });
  EXPECT_FALSE(notCancelled_) << "the click action of Cancel did not cancel the batch";
  EXPECT_FALSE(completed);
  EXPECT_EQ(operation_->Cancels(), 1);
}

// The window opens with Cancel focused; Space and Return press the focused
// button, as in every dialog of the desktop (the window has no default
// button: Return presses only the button that has the focus).
TEST_F(DialogKeyboardTest, SpaceAndReturnOnTheFocusedCancelCancelTheBatch) {
  for (const char* key : {"space", "Return"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(RunBatch(kJobs, [&](unsigned long window) {
      // A key pressed before the window is first drawn may reach it before
      // GTK has given Cancel the focus.
      ASSERT_TRUE(Eventually([&] { return presenter_->FramesDrawn() > 0; })) << "the window was never drawn";
      ShellOutput("xdotool windowfocus --sync " + std::to_string(window) + " key " + key);
    }));
    EXPECT_FALSE(notCancelled_) << key << " on the window did not cancel the batch";
    EXPECT_EQ(operation_->Cancels(), 1);
    dialog_.reset();
  }
}

}  // namespace
