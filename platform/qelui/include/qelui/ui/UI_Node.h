#pragma once

#include <string_view>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <qelui/Export.h>
#include <qelui/ui/DrawContext.h>
#include <qelui/ui/UI_NodeBase.h>

namespace qelui::ui {

class OS_Window;

// A node of a window's tree. A node owns its children (through intrusive_ptr)
// and knows its parent by a plain pointer, which the parent clears when it
// goes. The tree is built and changed on the UI thread; once built, any thread
// may walk it and call Invalidate.
class QELUI_API UI_Node : public UI_NodeBase {
 public:
  // Appends child (taking it from any earlier parent's list is the caller's
  // business: a node has one parent).
  void AddChild(boost::intrusive_ptr<UI_Node> child);
  const std::vector<boost::intrusive_ptr<UI_Node>>& GetChildren() const { return children_; }
  UI_Node* GetParent() const { return parent_; }

  // This node or the first node below it, depth first, whose id is id; null if
  // none.
  UI_Node* FindNode(std::string_view id);

  // The window whose tree holds this node (the node itself for a window); null
  // for a node outside any window.
  OS_Window* GetWindow();
  // The node as a window, null for a node that is not one.
  OS_Window* AsWindow() const { return asWindow_; }

  // Asks the window's presenter to draw the window again; safe from any thread.
  void Invalidate();

  // Draws the node within its bounds, then its visible children (UI thread).
  // The base draws only the children.
  virtual void Draw(const DrawContext& context) const;

 protected:
  UI_Node();
  ~UI_Node() override;

  void DrawChildren(const DrawContext& context) const;

 private:
  friend class OS_Window;  // sets asWindow_

  UI_Node* parent_ = nullptr;
  OS_Window* asWindow_ = nullptr;  // set once by the OS_Window constructor
  std::vector<boost::intrusive_ptr<UI_Node>> children_;
};

}  // namespace qelui::ui
