/*
 * Opens a lock file and locks it exclusively, handing the caller a bare descriptor to keep until
 * it is given to UnlockFile.
 */
#include "../PreferencesFileLock.h"

#include <fcntl.h>

#include <qelcore/os/Files.h>

namespace OZR::foundation::platform {

int LockFile(const qelcore::UString& path, std::string& reason) {
  std::error_code error;
  qelcore::os::ScopedDescriptor file = qelcore::os::OpenFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, error);
  if (!file.IsOpen()) {
    reason = "cannot open it: " + error.message();
    return -1;
  }
  if ((error = qelcore::os::LockExclusive(file.Get()))) {
    reason = "cannot lock it: " + error.message();
    return -1;
  }
  // Without Release the wrapper would close the descriptor on return, and the lock would go with
  // it.
  return file.Release();
}

void UnlockFile(int handle) {
  qelcore::os::Unlock(handle);
  qelcore::os::ScopedDescriptor closing(handle);
}

}  // namespace OZR::foundation::platform
