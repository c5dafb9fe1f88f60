#pragma once

#include <string>

#include <qelcore/UString.h>
#include <qelcore/filesupport/File.h>

namespace OZR::foundation {

namespace platform {

// Opens the file at `path`, creating it (mode 0600) when missing, and waits
// until the caller holds an exclusive advisory lock on it: no other holder,
// in this process or another, has one at the same time. Returns a handle for
// UnlockFile, or -1 with `reason` set to the system's reason when the file
// cannot be opened or locked. The lock goes with the handle, also when the
// process ends. (posix/PreferencesFileLock.cpp: flock on an open file.)
int LockFile(const qelcore::UString& path, std::string& reason);
// Releases the lock and closes the handle.
void UnlockFile(int handle);

}  // namespace platform

// Holds, while it lives, the lock on the lock file beside a preferences file
// ("OZRPrefs.xml.lock" beside "OZRPrefs.xml"), so that two instances of the
// application never interleave their read, merge and write of that file. The
// lock file is made when missing (its folder must exist) and never removed:
// removing it could let two holders lock two different files.
//
// A lock that cannot be taken (the lock file cannot be made) is traced under
// "OZR" and not held; the caller goes on without it, as the write that
// follows fails the same way or succeeds alone. Any thread; a holder does not
// lock the same file twice.
class PreferencesFileLock {
 public:
  explicit PreferencesFileLock(const qelcore::filesupport::File& file);
  ~PreferencesFileLock();
  PreferencesFileLock(const PreferencesFileLock&) = delete;
  PreferencesFileLock& operator=(const PreferencesFileLock&) = delete;

 private:
  int handle_ = -1;
};

}  // namespace OZR::foundation
