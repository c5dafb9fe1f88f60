#pragma once

#include <string>

#include <qelcore/UString.h>
#include <qelcore/utility/RefCountedObject.h>
#include <qelui/Export.h>
#include <qelui/scribe/Geometry.h>

namespace qelui::ui {

using scribe::Rect;
using scribe::Size;

// The properties that every node of the toolkit has: an id (unique within its
// tree, used by GetNodeForID), bounds in the float units of the layout,
// relative to the parent's top left corner, and the visible, enabled and
// focusable switches with a tool tip.
//
// Nodes are counted (RefCountedObject) and held through boost::intrusive_ptr.
// Their properties are set on the UI thread, normally while the tree is being
// built; other threads may read them once the tree is built.
class QELUI_API UI_NodeBase : public qelcore::utility::RefCountedObject {
 public:
  const std::string& GetID() const { return id_; }
  void SetID(std::string id) { id_ = std::move(id); }

  const Rect& GetBounds() const { return bounds_; }
  void SetBounds(const Rect& bounds) { bounds_ = bounds; }

  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsFocusable() const { return focusable_; }
  void SetFocusable(bool focusable) { focusable_ = focusable; }
  const qelcore::UString& GetToolTip() const { return toolTip_; }
  void SetToolTip(qelcore::UString toolTip) { toolTip_ = std::move(toolTip); }

 protected:
  UI_NodeBase();
  ~UI_NodeBase() override;

 private:
  std::string id_;
  Rect bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  bool focusable_ = true;
  qelcore::UString toolTip_;
};

}  // namespace qelui::ui
