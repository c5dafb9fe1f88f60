/*
 * Runs a scripted batch in a real progress window with three threads around it: the caller blocks
 * in the dialog's modal loop, a worker reports progress through the operation, and a user thread
 * acts on the window. Atomic flags and tasks posted to the main loop carry the signals between
 * them. RunBatch relies on SetUp having registered that loop.
 */
#include "WindowBatchTest.h"

#include <algorithm>
#include <cstdlib>

#include <qelcore/threads/MainThread.h>
#include <qelui/controls/UI_Button.h>
#include <qelui/ui/Presenter.h>

#include "Watchdog.h"

namespace ozr::testing {

namespace {

// Copies each char into a unit of its own without decoding, which is right for ASCII text only.
qelcore::UString Widened(const std::string& text) { return qelcore::UString(text.begin(), text.end()); }

}  // namespace

void WindowBatchTest::SetUp() {
  SharedXvfbServerTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  if (startsAccessibilityBus_) {
    if (const std::string missing = AccessibilityBus::MissingProgram(); !missing.empty()) GTEST_SKIP() << missing;
    bus_ = std::make_unique<AccessibilityBus>();
    ASSERT_TRUE(bus_->Started()) << bus_->Error();
  }
  loop_ = qelcore::threads::RegisterCurrentThreadAsMainThread();
  presenter_ = std::make_shared<qelui::gtk::GtkPresenter>();
  qelui::ui::SetDefaultPresenter(presenter_);
}

void WindowBatchTest::TearDown() {
  stop_ = true;
  // The worker goes first, because it still uses the operation that the dialog owns.
  if (worker_.joinable()) worker_.join();
  dialog_.reset();
  qelui::ui::SetDefaultPresenter(nullptr);
  presenter_.reset();
  bus_.reset();
}

bool WindowBatchTest::RunBatch(const WindowBatchScript& script, const std::function<void(unsigned long window)>& user) {
  stop_ = false;
  ended_ = false;
  nextJob_ = false;
  notCancelled_ = false;
  auto operation = ScriptedOperation::Make(
      "window-batch-test",
      [this, script](ScriptedOperation& self) {
        worker_ = std::thread([this, &self, script] {
          self.Describe(Widened(script.job));
          bool describedNext = false;
          const auto next = [&script](float done) {
            if (script.atTheEnd == WindowBatchScript::AtTheEnd::kStopsShort) return std::min(done + script.step, 0.99f);
            // With a step of 0.4 the bar goes 0, 0.4, 0.8 and then 0 again, because 1.2 is past
            // the end.
            return done + script.step > 1.0f ? 0.0f : done + script.step;
          };
          for (float done = 0; !stop_ && self.Cancels() == 0; done = next(done)) {
            if (nextJob_ && !describedNext && !script.nextJob.empty()) {
              self.Describe(Widened(script.nextJob));
              describedNext = true;
            }
            self.Progress(done);
            std::this_thread::sleep_for(script.pause);
          }
        });
      },
      &operation_);
  dialog_ = new OZR::foundation::OZRBatchProgressDialog(script.parent, Widened(kTitle), u"Starting", operation);
  std::thread userThread([&] {
    const std::string id = ShellOutput("xdotool search --sync --name '^" + std::string(kTitle) + "$'");
    const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
    EXPECT_NE(window, 0u) << "no window titled \"" << kTitle << "\"";
    // Counted after the window check, so only failures made by the user function itself show up as
    // an increase.
    const int failuresBefore = Failures();
    if (window) user(window);
    // A user who has failed is not waited for.
    const bool failed = !window || Failures() > failuresBefore;
    if (failed || !Eventually([&] { return ended_.load(); })) {
      notCancelled_ = !failed;
      OZR::foundation::OZRBatchProgressDialog* dialog = dialog_.get();
      // Posted so that the click runs on the main thread, inside the modal loop, and not on this
      // one.
      loop_->Post([dialog] { dialog->GetCancelButton()->Click(); });
    }
  });
  bool result;
  {
    Watchdog watchdog(2 * kPatience, "BeginBatchOperation in a window");
    result = dialog_->BeginBatchOperation();
  }
  // Set before the join: the user thread may be waiting for this flag, and would otherwise use up
  // its patience and then cancel a batch that has ended.
  ended_ = true;
  userThread.join();
  stop_ = true;
  worker_.join();
  return result;
}

int WindowBatchTest::Failures() {
  const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failures = 0;
  for (int i = 0; i < result.total_part_count(); ++i) failures += result.GetTestPartResult(i).failed() ? 1 : 0;
  return failures;
}

}  // namespace ozr::testing
