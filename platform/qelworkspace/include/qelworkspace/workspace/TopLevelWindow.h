#pragma once

#include <memory>

#include <qelcore/UString.h>
#include <qelui/ui/OS_Window.h>
#include <qelworkspace/Export.h>

namespace qelworkspace::workspace {

// A window of the workspace that stands on its own (the application's main
// window and its peers), as opposed to a dialog or a panel inside one. Without
// a presenter it is not on a display yet and has no draw supplier.
class QELWORKSPACE_API TopLevelWindow : public qelui::ui::OS_Window {
 public:
  explicit TopLevelWindow(qelcore::UString title, std::shared_ptr<qelui::ui::Presenter> presenter = nullptr);
  ~TopLevelWindow() override;
};

}  // namespace qelworkspace::workspace
