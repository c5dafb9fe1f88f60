#include <qelui/controls/UI_Button.h>

namespace qelui::controls {

UI_Button::UI_Button() = default;

UI_Button::~UI_Button() = default;

void UI_Button::SetClickHandler(std::function<void()> handler) { handler_ = std::move(handler); }

void UI_Button::Click() {
  if (!IsEnabled() || !handler_) return;
  // A copy, so that a handler that replaces the button's handler (or closes
  // the window that owns it) finishes safely.
  const std::function<void()> handler = handler_;
  handler();
}

}  // namespace qelui::controls
