/*
 * Builds a window that stands on its own by passing OS_TopLevelWindow a null parent.
 */
#include <qelworkspace/workspace/TopLevelWindow.h>

namespace qelworkspace::workspace {

TopLevelWindow::TopLevelWindow(qelcore::UString title, std::shared_ptr<qelui::ui::Presenter> presenter)
    : OS_TopLevelWindow(nullptr, std::move(title), std::move(presenter)) {}

TopLevelWindow::~TopLevelWindow() = default;

}  // namespace qelworkspace::workspace
