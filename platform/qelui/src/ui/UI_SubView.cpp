/*
 * Defines the constructor and destructor of UI_SubView, both defaulted.
 */
#include <qelui/ui/UI_SubView.h>

namespace qelui::ui {

UI_SubView::UI_SubView() = default;

UI_SubView::~UI_SubView() = default;

}  // namespace qelui::ui
