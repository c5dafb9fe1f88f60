#pragma once

#include <memory>

#include <qelcore/UString.h>
#include <qelcore/proplist/PropList.h>
#include <qelui/ui/OS_Window.h>
#include <qelworkspace/Export.h>

namespace qelworkspace::workspace {

// The platform part of a top-level window: where the window sits on the
// screen, whether it fills the screen, and which of its panels show. It writes
// this layout into a property list and reads it back, so that a window opens
// the way the user left it, also in a later run of the application.
//
// The panels of a window are the nodes directly under it that carry an id;
// their visibility is the node's own switch.
//
// The layout state is written into the list given to SaveWindowStateData as
// these keys (other keys of the list are left alone):
//   "Left", "Top", "Right", "Bottom"  signed 32-bit integers: the edges of the
//                                     window's normal (not maximised) frame in
//                                     screen coordinates
//   "Maximized"                       bool
//   "Panels"                          child list: one bool per panel id, true
//                                     when the panel shows
//
// UI thread, like the window itself.
class QELWORKSPACE_API OS_TopLevelWindow : public qelui::ui::OS_Window {
 public:
  // A frame in screen coordinates; right and bottom are edges, not sizes.
  struct ScreenFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const ScreenFrame&, const ScreenFrame&) = default;
  };

  OS_TopLevelWindow(OS_Window* parentWindow, qelcore::UString title, std::shared_ptr<qelui::ui::Presenter> presenter);
  ~OS_TopLevelWindow() override;

  // The frame the window has when it is not maximised.
  const ScreenFrame& GetFrame() const { return frame_; }
  void SetFrame(const ScreenFrame& frame) { frame_ = frame; }
  bool IsMaximized() const { return maximized_; }
  void SetMaximized(bool maximized) { maximized_ = maximized; }

  // Writes the layout state into `data` as the keys above, over any earlier
  // values of those keys.
  void SaveWindowStateData(qelcore::proplist::PropList& data) const;
  // Gives the window the layout state held in `data`. The data is usable when
  // it holds the four edges as integers with right beyond left and bottom
  // below top, "Maximized" as a bool and "Panels" as a child list; otherwise
  // the window is left unchanged and the result is false. A panel that the
  // data does not name keeps its visibility; names of panels that the window
  // does not have are ignored.
  bool RestoreWindowStateData(const qelcore::proplist::PropList& data);

 private:
  ScreenFrame frame_;
  bool maximized_ = false;
};

}  // namespace qelworkspace::workspace
