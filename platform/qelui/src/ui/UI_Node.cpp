/*
 * Holds the tree of interface nodes and walks it: down to find an id or draw, up to reach the
 * window. A parent owns its children by counted references, while the link back is a plain
 * pointer. Bounds are relative to the parent, and DrawContext turns them into surface units level
 * by level.
 */
#include <qelui/ui/UI_Node.h>

#include <algorithm>
#include <cmath>

#include <qelui/ui/OS_Window.h>
#include <qelui/ui/UI_NodeBase.h>

namespace qelui::ui {

UI_NodeBase::UI_NodeBase() = default;

UI_NodeBase::~UI_NodeBase() = default;

scribe::Rect DrawContext::ToSurface(const scribe::Rect& bounds) const {
  const float left = std::round(originX + bounds.left * surfaceUnitsPerColumn);
  const float top = std::round(originY + bounds.top * surfaceUnitsPerRow);
  const float right = std::round(originX + bounds.Right() * surfaceUnitsPerColumn);
  const float bottom = std::round(originY + bounds.Bottom() * surfaceUnitsPerRow);
  // A node always gets at least one unit each way, so that a one-line control
  // on a coarse display does not vanish.
  return scribe::Rect{left, top, std::max(right - left, 1.0f), std::max(bottom - top, 1.0f)};
}

DrawContext DrawContext::Inside(const scribe::Rect& bounds) const {
  DrawContext inner = *this;
  // The origin stays unrounded, so that rounding errors do not add up through nested nodes.
  inner.originX = originX + bounds.left * surfaceUnitsPerColumn;
  inner.originY = originY + bounds.top * surfaceUnitsPerRow;
  return inner;
}

UI_Node::UI_Node() = default;

UI_Node::~UI_Node() {
  // A child held elsewhere may outlive this node, and GetWindow would then follow a dead pointer.
  for (const auto& child : children_) child->parent_ = nullptr;
}

void UI_Node::AddChild(boost::intrusive_ptr<UI_Node> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
}

// Searches depth first, the node itself before its children; of several nodes with one id the
// first met wins.
UI_Node* UI_Node::FindNode(std::string_view id) {
  if (GetID() == id) return this;
  for (const auto& child : children_) {
    if (UI_Node* found = child->FindNode(id)) return found;
  }
  return nullptr;
}

OS_Window* UI_Node::GetWindow() {
  for (UI_Node* node = this; node; node = node->parent_) {
    if (OS_Window* window = node->AsWindow()) return window;
  }
  return nullptr;
}

void UI_Node::Invalidate() {
  OS_Window* window = GetWindow();
  if (!window) return;
  if (const auto& presenter = window->GetPresenter()) presenter->Invalidate(*window);
}

void UI_Node::Draw(const DrawContext& context) const { DrawChildren(context); }

void UI_Node::DrawChildren(const DrawContext& context) const {
  const DrawContext inner = context.Inside(GetBounds());
  for (const auto& child : children_) {
    // Skipping a hidden child skips everything below it too.
    if (child->IsVisible()) child->Draw(inner);
  }
}

}  // namespace qelui::ui
