/*
 * Writes a window's frame, maximised flag and panel visibility into a property list and reads them
 * back. Both directions share the key constants and the rule that direct children with an id are
 * the panels.
 */
#include <qelworkspace/workspace/OS_TopLevelWindow.h>

#include <optional>
#include <string>

namespace qelworkspace::workspace {
namespace {

using qelcore::proplist::PropList;

const std::string kLeftKey = "Left";
const std::string kTopKey = "Top";
const std::string kRightKey = "Right";
const std::string kBottomKey = "Bottom";
const std::string kMaximizedKey = "Maximized";
const std::string kPanelsKey = "Panels";

// The frame held in `data`, or nothing when an edge is missing or the frame
// has no area.
std::optional<OS_TopLevelWindow::ScreenFrame> ReadFrame(const PropList& data) {
  OS_TopLevelWindow::ScreenFrame frame;
  if (!data.GetInt(kLeftKey, frame.left) || !data.GetInt(kTopKey, frame.top) || !data.GetInt(kRightKey, frame.right) ||
      !data.GetInt(kBottomKey, frame.bottom))
    return std::nullopt;
  // Equal edges enclose nothing: left 100 with right 100 is refused, right 101 passes. Negative
  // edges are fine, such as left -800 with right 0.
  if (frame.right <= frame.left || frame.bottom <= frame.top) return std::nullopt;
  return frame;
}

}  // namespace

OS_TopLevelWindow::OS_TopLevelWindow(OS_Window* parentWindow, qelcore::UString title,
                                     std::shared_ptr<qelui::ui::Presenter> presenter)
    : OS_Window(parentWindow, std::move(title), std::move(presenter)) {}

OS_TopLevelWindow::~OS_TopLevelWindow() = default;

void OS_TopLevelWindow::SaveWindowStateData(PropList& data) const {
  data.SetInt(kLeftKey, frame_.left);
  data.SetInt(kTopKey, frame_.top);
  data.SetInt(kRightKey, frame_.right);
  data.SetInt(kBottomKey, frame_.bottom);
  data.SetBool(kMaximizedKey, maximized_);
  PropList* panels = data.AddPropList(kPanelsKey);
  for (const auto& child : GetChildren()) {
    // A child without an id has no key to be stored under or found by again.
    if (!child->GetID().empty()) panels->SetBool(child->GetID(), child->IsVisible());
  }
}

bool OS_TopLevelWindow::RestoreWindowStateData(const PropList& data) {
  const std::optional<ScreenFrame> frame = ReadFrame(data);
  bool maximized = false;
  const PropList* panels = data.FindPropList(kPanelsKey);
  // All checks come before the first member is written, so that refused data cannot leave the
  // window half restored.
  if (!frame || !data.GetBool(kMaximizedKey, maximized) || panels == nullptr) return false;
  frame_ = *frame;
  maximized_ = maximized;
  // Goes through the window's children rather than the stored names, which is why names without a
  // panel have no effect.
  for (const auto& child : GetChildren()) {
    bool visible = false;
    // When GetBool finds no value the child is not touched, so the initial false is not applied to
    // it.
    if (!child->GetID().empty() && panels->GetBool(child->GetID(), visible)) child->SetVisible(visible);
  }
  return true;
}

}  // namespace qelworkspace::workspace
