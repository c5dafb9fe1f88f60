#include "PreferencesFileLock.h"

#include <qelcore/utility/Unicode.h>

#include "../PreferencesTrace.h"

namespace OZR::foundation {

PreferencesFileLock::PreferencesFileLock(const qelcore::filesupport::File& file) {
  const qelcore::UString path = file.FullPath() + u".lock";
  std::string reason;
  handle_ = platform::LockFile(path, reason);
  if (handle_ < 0) {
    const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(path);
    TracePreferencesProblem("lock file '" + std::string(utf8.data(), utf8.size()) + "' not locked: " + reason);
  }
}

PreferencesFileLock::~PreferencesFileLock() {
  if (handle_ >= 0) platform::UnlockFile(handle_);
}

}  // namespace OZR::foundation
