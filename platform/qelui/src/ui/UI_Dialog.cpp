/*
 * Runs a dialog modally by turning the main thread's event loop until a response is stored. Close,
 * PostClose and the cancel path all meet in the atomic closeResponse_, which RunModal waits on and
 * then takes. The window is shown for the length of that wait.
 */
#include <qelui/ui/UI_Dialog.h>

#include <boost/pointer_cast.hpp>

#include <qelcore/Error.h>
#include <qelcore/threads/AsyncEventLoopAdaptor.h>
#include <qelcore/threads/MainThread.h>
#include <qelui/controls/UI_Button.h>

namespace qelui::ui {
namespace {

// A dialog shares its parent's presenter; with no parent, or a parent without a presenter, it
// takes the default one.
std::shared_ptr<Presenter> PresenterFor(OS_Window* parent) {
  if (parent && parent->GetPresenter()) return parent->GetPresenter();
  return GetDefaultPresenter();
}

// Null when the main thread's executor is not an event loop adaptor, so callers test the result.
boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> MainLoop() {
  return boost::dynamic_pointer_cast<qelcore::threads::AsyncEventLoopAdaptor>(
      qelcore::threads::GetMainThreadExecutor());
}

// Shows a window for as long as it lives, so that every way out of a modal
// run hides it again.
class ShownWindow {
 public:
  explicit ShownWindow(OS_Window& window) : window_(window) { window_.GetPresenter()->Show(window_); }
  ~ShownWindow() { window_.GetPresenter()->Hide(window_); }
  ShownWindow(const ShownWindow&) = delete;
  ShownWindow& operator=(const ShownWindow&) = delete;

 private:
  OS_Window& window_;
};

}  // namespace

UI_Dialog::UI_Dialog(scribe::SupplierInterface* drawSupplier, OS_Window* parent, qelcore::UString title, bool modal,
                     bool resizable, const Size& size)
    : OS_Window(parent, std::move(title), PresenterFor(parent)), modal_(modal), resizable_(resizable) {
  SetDrawSupplier(drawSupplier);
  SetBounds(Rect{0, 0, size.width, size.height});
}

UI_Dialog::~UI_Dialog() {
  // The handler captures this, and the counted button may outlive the dialog, so the handler must
  // go first.
  if (cancelButton_) cancelButton_->SetClickHandler({});
}

void UI_Dialog::SetCancelButton(boost::intrusive_ptr<controls::UI_Button> button) {
  // The button being replaced must no longer close this dialog.
  if (cancelButton_) cancelButton_->SetClickHandler({});
  cancelButton_ = std::move(button);
  if (cancelButton_) cancelButton_->SetClickHandler([this] { DefaultCloseCancel(); });
}

int UI_Dialog::RunModal() {
  if (!qelcore::threads::CurrentThreadIsMainThread()) {
    throw qelcore::Error("UI_Dialog::RunModal: called off the main thread");
  }
  const auto loop = MainLoop();
  if (!loop) throw qelcore::Error("UI_Dialog::RunModal: the main thread has no event loop");
  runningModal_ = true;
  // Clears the flag on every way out, also when the loop throws.
  struct EndRun {
    bool& running;
    ~EndRun() { running = false; }
  } endRun{runningModal_};
  {
    ShownWindow shown(*this);
    loop->RunUntil([this] { return closeResponse_.load(std::memory_order_acquire) != kNoResponse; });
  }
  // Takes the response and resets it in one step, so that a later run waits for a new one.
  return closeResponse_.exchange(kNoResponse, std::memory_order_acq_rel);
}

void UI_Dialog::PostClose(int response) noexcept {
  // The response is stored before the wake, so that the woken loop finds it when it tests the
  // condition.
  closeResponse_.store(response, std::memory_order_release);
  if (const auto loop = MainLoop()) loop->Wake();
}

// Unlike PostClose this does not wake the loop, so a waiting loop sees the response only when it
// next tests its condition.
void UI_Dialog::Close(int response) noexcept { closeResponse_.store(response, std::memory_order_release); }

void UI_Dialog::DefaultCloseOk() { Close(kDialogResponseOk); }

void UI_Dialog::DefaultCloseCancel() { Close(kDialogResponseCancel); }

void UI_Dialog::OnCancelRequest() {
  if (cancelButton_) {
    cancelButton_->Click();
  } else {
    DefaultCloseCancel();
  }
}

}  // namespace qelui::ui
