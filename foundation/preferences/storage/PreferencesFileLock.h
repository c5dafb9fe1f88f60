#pragma once

#include <qelcore/UString.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/os/FileHandle.h>

namespace OZR::foundation {

// Holds, while it lives, the lock on the lock file beside a preferences file
// ("OZRPrefs.xml.lock" beside "OZRPrefs.xml"), so that two instances of the
// application never interleave their read, merge and write of that file. The
// lock file is made when missing (mode 0600; its folder must exist) and never
// removed: removing it could let two holders lock two different files. For a
// preferences file that is a symbolic link, the lock file lies beside the file
// at the end of its chain of links, where the save's temporary and the copies
// of unreadable content go too (ReplaceFileContents, KeepUnreadableFile), so
// every path that leads to one file takes one lock.
//
// A lock that cannot be taken (the lock file cannot be made, or the link
// leads to no file or runs in a loop, when nothing is made) is traced under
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
  qelcore::os::FileHandle file_;  // open and locked, or empty
};

}  // namespace OZR::foundation
