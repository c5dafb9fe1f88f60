#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <ozr/foundation/OZRBatchProgressDialog.h>
#include <qelcore/threads/AsyncEventLoopAdaptor.h>
#include <qelui/gtk/GtkPresenter.h>

#include "AccessibilityBus.h"
#include "Eventually.h"
#include "ScriptedOperation.h"
#include "XvfbServer.h"

namespace ozr::testing {

// What the worker thread of a batch in a window says and does: it describes
// `job`, then moves the bar by `step` every `pause` until the batch is
// cancelled or the test ends; once the test sets nextJob_, it describes
// `nextJob` (when not empty) once.
struct WindowBatchScript {
  enum class AtTheEnd {
    kStartsAgain,  // back to 0 once past the end, so the bar keeps moving however fast the steps come
    kStopsShort,   // stays at 0.99, so that the batch never completes by itself
  };

  std::string job;
  std::string nextJob;
  float step = 0.0005f;
  std::chrono::microseconds pause = std::chrono::milliseconds(4);
  AtTheEnd atTheEnd = AtTheEnd::kStartsAgain;
  qelui::ui::OS_Window* parent = nullptr;  // the dialog's owner; none when null
};

// A batch of the progress dialog in the desktop presenter's window, on the
// suite's X server, while a user thread finds the window by its title and
// acts on it. With `startsAccessibilityBus`, an accessibility bus is started
// before the presenter, so that GTK joins it (a test is skipped where the bus
// cannot be had).
//
// Threads: SetUp, TearDown and RunBatch run on the test's main thread, which
// SetUp registers as the main thread the dialog's modal loop runs on; the
// user function runs on a thread of its own.
class WindowBatchTest : public SharedXvfbServerTest<> {
 public:
  // The batch's title, which its window has.
  static constexpr char kTitle[] = "Encoding 8 files";

 protected:
  explicit WindowBatchTest(bool startsAccessibilityBus = false) : startsAccessibilityBus_(startsAccessibilityBus) {}

  void SetUp() override;
  void TearDown() override;

  // Runs a batch that follows `script`, titled kTitle, while `user` (on a
  // thread of its own) is given the window found by that title and acts on
  // it. Whatever `user` did, the batch ends: the test cancels it when no
  // window was found or `user` has failed (it is not waited for then), or
  // when the batch has not ended within kPatience of `user` returning
  // (notCancelled_ then says so). Returns what BeginBatchOperation returned.
  // A batch that hangs regardless ends the test process (a watchdog).
  bool RunBatch(const WindowBatchScript& script, const std::function<void(unsigned long window)>& user);

  // The failures the test has had so far.
  static int Failures();

  // The suite's X display (":N").
  static std::string Display() { return SharedXvfbServer::Get().Display(); }

  const bool startsAccessibilityBus_;
  std::unique_ptr<AccessibilityBus> bus_;
  boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> loop_;
  std::shared_ptr<qelui::gtk::GtkPresenter> presenter_;
  boost::intrusive_ptr<OZR::foundation::OZRBatchProgressDialog> dialog_;
  ScriptedOperation* operation_ = nullptr;  // the last batch's; owned by dialog_
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> nextJob_{false};
  std::atomic<bool> notCancelled_{false};
};

}  // namespace ozr::testing
