/*
 * Holds a window's title and its presenter, which may be null; a new title invalidates the window
 * so that it is drawn again.
 */
#include <qelui/ui/OS_Window.h>

namespace qelui::ui {

OS_Window::OS_Window(OS_Window* parentWindow, qelcore::UString title, std::shared_ptr<Presenter> presenter)
    : parentWindow_(parentWindow), title_(std::move(title)), presenter_(std::move(presenter)) {
  asWindow_ = this;
}

OS_Window::~OS_Window() = default;

scribe::SupplierInterface* OS_Window::UI_GetDrawSupplier() const {
  // The window's own supplier wins over the presenter's; with neither, the result is null.
  if (drawSupplier_) return drawSupplier_;
  return presenter_ ? presenter_->GetDrawSupplier() : nullptr;
}

void OS_Window::SetTitle(qelcore::UString title) {
  title_ = std::move(title);
  Invalidate();
}

void OS_Window::OnCancelRequest() {}

}  // namespace qelui::ui
