#pragma once

#include <qelui/Export.h>
#include <qelui/ui/UI_Node.h>

namespace qelui::ui {

// A plain container: a rectangle that holds and draws child nodes. autoLayout
// says whether the view sizes itself to its content; layoutChildren whether
// its children are kept at their archived places when the view changes size.
class QELUI_API UI_SubView : public UI_Node {
 public:
  UI_SubView();
  ~UI_SubView() override;

  bool GetAutoLayout() const { return autoLayout_; }
  void SetAutoLayout(bool autoLayout) { autoLayout_ = autoLayout; }
  bool GetLayoutChildren() const { return layoutChildren_; }
  void SetLayoutChildren(bool layoutChildren) { layoutChildren_ = layoutChildren; }

 private:
  bool autoLayout_ = false;
  bool layoutChildren_ = true;
};

}  // namespace qelui::ui
