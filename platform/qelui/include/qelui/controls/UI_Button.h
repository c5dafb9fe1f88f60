#pragma once

#include <functional>

#include <qelui/Export.h>
#include <qelui/ui/UI_Node.h>

namespace qelui::controls {

// A control that does something when clicked. The click handler is set by
// whoever owns the button's action (a dialog routes its cancel button to its
// cancel path); Click runs it on the UI thread. A spring-loaded button springs
// back up after each click instead of staying down.
class QELUI_API UI_Button : public ui::UI_Node {
 public:
  UI_Button();
  ~UI_Button() override;

  // Replaces the handler (UI thread); an empty one makes clicks do nothing.
  void SetClickHandler(std::function<void()> handler);
  // A click (UI thread): runs the handler unless the button is disabled. Its
  // exceptions pass to the caller.
  void Click();

  bool IsSpringLoaded() const { return springLoaded_; }
  void SetSpringLoaded(bool springLoaded) { springLoaded_ = springLoaded; }
  bool GetChangeFocusOnClick() const { return changeFocusOnClick_; }
  void SetChangeFocusOnClick(bool change) { changeFocusOnClick_ = change; }

 private:
  std::function<void()> handler_;
  bool springLoaded_ = true;
  bool changeFocusOnClick_ = true;
};

}  // namespace qelui::controls
