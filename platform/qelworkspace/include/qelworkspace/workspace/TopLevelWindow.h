#pragma once

#include <memory>

#include <qelcore/UString.h>
#include <qelworkspace/Export.h>
#include <qelworkspace/workspace/OS_TopLevelWindow.h>

namespace qelworkspace::workspace {

// A window of the workspace that stands on its own (the application's main
// window and its peers), as opposed to a dialog or a panel inside one. Without
// a presenter it is not on a display yet and has no draw supplier. Its layout
// state (frame, maximised, panels) is kept and saved by its platform part,
// OS_TopLevelWindow.
class QELWORKSPACE_API TopLevelWindow : public OS_TopLevelWindow {
 public:
  explicit TopLevelWindow(qelcore::UString title, std::shared_ptr<qelui::ui::Presenter> presenter = nullptr);
  ~TopLevelWindow() override;
};

}  // namespace qelworkspace::workspace
