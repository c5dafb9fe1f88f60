#include "PreferencesFileLock.h"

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
  const qelcore::os::Expected<qelcore::UString> locked = qelcore::os::FollowLinks(file.FullPath());
  if (!locked) {
    TraceNotLocked(file.FullPath() + u".lock", "cannot follow the link to its file: " + locked.error().message());
    return;
  }
  const qelcore::UString path = *locked + u".lock";
  qelcore::os::Expected<qelcore::os::FileHandle> opened =
      qelcore::os::OpenFile(path, {.access = qelcore::os::Access::kReadWrite,
                                   .disposition = qelcore::os::Disposition::kCreateOrOpen,
                                   .flags = qelcore::os::OpenFlags::kDoNotFollowLink,
                                   .permissions = qelcore::os::Permissions::kPrivate});
  if (!opened) {
    TraceNotLocked(path, "cannot open it: " + opened.error().message());
    return;
  }
  file_ = std::move(*opened);
  if (const std::error_code error = qelcore::os::LockExclusive(file_)) {
    file_.Reset();
    TraceNotLocked(path, "cannot lock it: " + error.message());
  }
}

PreferencesFileLock::~PreferencesFileLock() {
  // Unlocked before the close: a child forked meanwhile shares the open file,
  // and the close alone would leave the lock with it.
  if (file_.IsOpen()) qelcore::os::Unlock(file_);
}

}  // namespace OZR::foundation
