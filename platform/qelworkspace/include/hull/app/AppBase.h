#pragma once

#include <qelworkspace/Export.h>
#include <qelworkspace/workspace/Workspace.h>

namespace hull::app {

// What every application of the framework has: its workspace, which it owns.
// UI thread.
class QELWORKSPACE_API AppBase {
 public:
  virtual ~AppBase();
  AppBase(const AppBase&) = delete;
  AppBase& operator=(const AppBase&) = delete;

  qelworkspace::workspace::Workspace* GetWorkspace() { return &workspace_; }

 protected:
  AppBase();

 private:
  qelworkspace::workspace::Workspace workspace_;
};

}  // namespace hull::app
