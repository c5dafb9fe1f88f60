#include "PreferencesFileLock.h"

#include <fcntl.h>

#include <string>
#include <system_error>

#include <qelcore/os/Files.h>
#include <qelcore/utility/Unicode.h>

#include "../PreferencesTrace.h"

namespace OZR::foundation {

namespace {

void TraceNotLocked(const qelcore::UString& path, const std::string& reason) {
  const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(path);
  TracePreferencesProblem("lock file '" + std::string(utf8.data(), utf8.size()) + "' not locked: " + reason);
}

}  // namespace

PreferencesFileLock::PreferencesFileLock(const qelcore::filesupport::File& file) {
  // Beside the file that a link leads to, so every path to one file takes one
  // lock; a link that leads nowhere makes no lock file.
  qelcore::UString locked;
  std::error_code error = qelcore::os::FollowLinks(file.FullPath(), locked);
  if (error) {
    TraceNotLocked(file.FullPath() + u".lock", "cannot follow the link to its file: " + error.message());
    return;
  }
  const qelcore::UString path = locked + u".lock";
  file_ = qelcore::os::OpenFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, error);
  if (!file_.IsOpen()) {
    TraceNotLocked(path, "cannot open it: " + error.message());
  } else if ((error = qelcore::os::LockExclusive(file_.Get()))) {
    file_.Reset();
    TraceNotLocked(path, "cannot lock it: " + error.message());
  }
}

PreferencesFileLock::~PreferencesFileLock() {
  // Unlocked before the close: a child forked meanwhile shares the open file,
  // and the close alone would leave the lock with it.
  if (file_.IsOpen()) qelcore::os::Unlock(file_.Get());
}

}  // namespace OZR::foundation
