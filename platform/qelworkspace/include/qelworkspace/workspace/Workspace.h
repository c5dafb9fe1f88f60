#pragma once

#include <boost/intrusive_ptr.hpp>

#include <qelworkspace/Export.h>
#include <qelworkspace/workspace/TopLevelWindow.h>

namespace qelworkspace::workspace {

// The windows of one running application. It holds the main top-level window
// (a counted reference) once the host has made one. UI thread.
class QELWORKSPACE_API Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // The main window; null before the host sets one.
  TopLevelWindow* GetMainTopLevelWindow() const { return mainWindow_.get(); }
  // Host side: the main window, or null for none.
  void SetMainTopLevelWindow(boost::intrusive_ptr<TopLevelWindow> window) { mainWindow_ = std::move(window); }

 private:
  boost::intrusive_ptr<TopLevelWindow> mainWindow_;
};

}  // namespace qelworkspace::workspace
