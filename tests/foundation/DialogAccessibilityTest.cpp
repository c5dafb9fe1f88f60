// The batch progress dialog's window as a screen reader and a keyboard user
// meet it, on an X server started by the test: its accessibility tree, read
// through AT-SPI on an accessibility bus of the test's own, holds a progress
// bar whose value advances, a label saying the job and a push button
// "Cancel" whose action cancels the batch; from the keyboard, Space and
// Return on the Cancel button the window opens with cancel the batch.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/intrusive_ptr.hpp>

#include <ozr/foundation/OZRBatchProgressDialog.h>
#include <qelcore/threads/AsyncEventLoopAdaptor.h>
#include <qelcore/threads/MainThread.h>
#include <qelui/controls/UI_TextButton.h>
#include <qelui/gtk/GtkPresenter.h>
#include <qelui/ui/UI_Dialog.h>

#include "AccessibilityBus.h"
#include "AccessibilityTree.h"
#include "ScriptedOperation.h"
#include "Watchdog.h"
#include "XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using OZR::foundation::OZRBatchProgressDialog;
using ozr::testing::AccessibilityBus;
using ozr::testing::Accessible;
using ozr::testing::FindAccessible;
using ozr::testing::ReadAccessibilityTree;
using ozr::testing::ScriptedOperation;
using ozr::testing::ShellOutput;

constexpr auto kPatience = 30s;  // for anything a loaded machine may be slow at
constexpr char kTitle[] = "Encoding 8 files";
constexpr char kFirstJob[] = "Encoding clip_3.mov (3 of 8)";
constexpr char kSecondJob[] = "Encoding clip_4.mov (4 of 8)";

// Polls until condition holds, at most kPatience.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A batch in the desktop presenter's window. The accessibility bus, when the
// suite reads the tree, is started before the presenter, so that GTK joins it.
class DialogUserTest : public ozr::testing::SharedXvfbServerTest<> {
 protected:
  explicit DialogUserTest(bool readsAccessibilityTree) : readsAccessibilityTree_(readsAccessibilityTree) {}

  void SetUp() override {
    SharedXvfbServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (readsAccessibilityTree_) {
      if (const std::string missing = AccessibilityBus::MissingProgram(); !missing.empty()) GTEST_SKIP() << missing;
      bus_ = std::make_unique<AccessibilityBus>();
      ASSERT_TRUE(bus_->Started()) << bus_->Error();
    }
    loop_ = qelcore::threads::RegisterCurrentThreadAsMainThread();
    presenter_ = std::make_shared<qelui::gtk::GtkPresenter>();
    qelui::ui::SetDefaultPresenter(presenter_);
  }

  void TearDown() override {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    dialog_.reset();
    qelui::ui::SetDefaultPresenter(nullptr);
    presenter_.reset();
    bus_.reset();
  }

  // Runs a batch whose worker thread says it encodes kFirstJob, then moves
  // the bar slowly on (a fortieth of the way a second, never reaching the
  // end, so that two reads a moment apart see it further along), and says
  // kSecondJob once nextJob_ is set; meanwhile `user` (on a thread of its
  // own) finds the window and acts on it. Whatever `user` did, the batch
  // ends: the test cancels it when `user` has failed, or has not cancelled
  // it within kPatience (notCancelled_ then says so). Returns what
  // BeginBatchOperation returned.
  bool RunBatch(const std::function<void(unsigned long window)>& user) {
    stop_ = false;
    ended_ = false;
    nextJob_ = false;
    notCancelled_ = false;
    auto operation = ScriptedOperation::Make(
        "accessibility-test",
        [this](ScriptedOperation& self) {
          worker_ = std::thread([this, &self] {
            self.Describe(qelcore::UString(kFirstJob, kFirstJob + sizeof kFirstJob - 1));
            bool describedSecond = false;
            for (float done = 0; !stop_ && self.Cancels() == 0; done = std::min(done + 0.0001f, 0.99f)) {
              if (nextJob_ && !describedSecond) {
                self.Describe(qelcore::UString(kSecondJob, kSecondJob + sizeof kSecondJob - 1));
                describedSecond = true;
              }
              self.Progress(done);
              std::this_thread::sleep_for(4ms);
            }
          });
        },
        &operation_);
    dialog_ = new OZRBatchProgressDialog(nullptr, qelcore::UString(kTitle, kTitle + sizeof kTitle - 1), u"Starting",
                                         operation);
    std::thread userThread([&] {
      const std::string id = ShellOutput("xdotool search --sync --name '^" + std::string(kTitle) + "$'");
      const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
      EXPECT_NE(window, 0u) << "no window titled \"" << kTitle << "\"";
      const int failuresBefore = Failures();
      if (window) user(window);
      // A user who has failed is not waited for.
      const bool failed = !window || Failures() > failuresBefore;
      if (failed || !Eventually([&] { return ended_.load(); })) {
        notCancelled_ = !failed;
        OZRBatchProgressDialog* dialog = dialog_.get();
        loop_->Post([dialog] { dialog->GetCancelButton()->Click(); });
      }
    });
    bool result;
    {
      ozr::testing::Watchdog watchdog(2 * kPatience, "BeginBatchOperation in a window");
      result = dialog_->BeginBatchOperation();
    }
    ended_ = true;
    userThread.join();
    stop_ = true;
    worker_.join();
    return result;
  }

  // The failures the test has had so far.
  static int Failures() {
    const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result.total_part_count(); ++i) failures += result.GetTestPartResult(i).failed() ? 1 : 0;
    return failures;
  }

  // Reads the window's tree until `wanted` holds of it, at most kPatience;
  // the last tree read.
  std::vector<Accessible> TreeWhen(const std::function<bool(const std::vector<Accessible>&)>& wanted) {
    std::vector<Accessible> tree;
    Eventually([&] {
      tree = ReadAccessibilityTree(kTitle);
      return wanted(tree);
    });
    return tree;
  }

  const bool readsAccessibilityTree_;
  std::unique_ptr<AccessibilityBus> bus_;
  boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> loop_;
  std::shared_ptr<qelui::gtk::GtkPresenter> presenter_;
  boost::intrusive_ptr<OZRBatchProgressDialog> dialog_;
  ScriptedOperation* operation_ = nullptr;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> nextJob_{false};
  std::atomic<bool> notCancelled_{false};
};

class DialogAccessibilityTest : public DialogUserTest {
 protected:
  DialogAccessibilityTest() : DialogUserTest(true) {}
};

class DialogKeyboardTest : public DialogUserTest {
 protected:
  DialogKeyboardTest() : DialogUserTest(false) {}
};

TEST_F(DialogAccessibilityTest, AScreenReaderFollowsTheBarAndTheJobAndCancelsThroughTheButton) {
  const bool completed = RunBatch([&](unsigned long) {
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
    EXPECT_FALSE(RunBatch([&](unsigned long window) {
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
