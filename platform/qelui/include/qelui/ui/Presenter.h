#pragma once

#include <memory>

#include <qelui/Export.h>
#include <qelui/scribe/SupplierInterface.h>

namespace qelui::ui {

class OS_Window;

// Puts windows in front of the user: the toolkit's link to a display. A
// presenter owns the draw supplier of the windows it shows, draws them on the
// UI thread and turns the user's input into toolkit calls posted to the UI
// thread's loop (a cancel key into OS_Window::OnCancelRequest).
//
// Show and Hide are called on the UI thread, in pairs, by the modal loop;
// windows shown later sit in front of earlier ones. Invalidate may be called
// from any thread at any time, also for a window that is not shown (it is then
// ignored); a presenter never touches a window after Hide has returned.
class QELUI_API Presenter {
 public:
  virtual ~Presenter();

  virtual scribe::SupplierInterface* GetDrawSupplier() = 0;
  virtual void Show(OS_Window& window) = 0;
  // Removes window; its last state has been drawn when Hide returns.
  virtual void Hide(OS_Window& window) noexcept = 0;
  virtual void Invalidate(const OS_Window& window) noexcept = 0;

 protected:
  Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
};

// The presenter of windows that are given none: the host's choice, or the
// headless presenter until the host chooses. Safe from any thread, and while
// the process ends: the presenter installed last is never destroyed, so a
// static destructor may still ask for it.
QELUI_API std::shared_ptr<Presenter> GetDefaultPresenter();

// Host side: installs the default presenter for windows created from now on;
// null goes back to the headless one.
QELUI_API void SetDefaultPresenter(std::shared_ptr<Presenter> presenter);

}  // namespace qelui::ui
