#pragma once

#include <hull/app/AppBase.h>
#include <qelworkspace/Export.h>

namespace hull::app {

// The running application. There is always one: until the host installs its
// own with SetApp, GetApp gives a process-wide default application, whose
// workspace starts without a main window.
class QELWORKSPACE_API App : public AppBase {
 public:
  App();
  ~App() override;

  // The running application; never null. Safe from any thread (the object is
  // for the UI thread).
  static App* GetApp();

  // Host side: makes app the running application (not owned: it must stay
  // alive until it is replaced); null goes back to the default one.
  static void SetApp(App* app);
};

}  // namespace hull::app
