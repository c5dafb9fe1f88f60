#pragma once

// Files that a process marks as its own while it writes them, by holding
// their exclusive advisory lock (LockExclusive in Files.h), so that a file of
// the same kind that no process holds can be told for the leftover of a
// process that was killed (or crashed, or lost its power) before it could
// remove it. Names are in the file system's bytes (see OpenNativeFile). Both
// functions may be called from any thread.

#include <functional>
#include <string>
#include <system_error>

#include <qelcore/Export.h>
#include <qelcore/os/ScopedDescriptor.h>

namespace qelcore::os {

// Makes the new file `nativePath` (open with the system's open `flags`, to
// which O_CREAT | O_EXCL | O_CLOEXEC are added, and `mode`) and takes its
// exclusive lock, which the file keeps until the last descriptor of this open
// file is closed, also when the process ends. Fails with
// std::errc::file_exists when anything is named `nativePath` already, and also
// when RemoveUnheldFiles took the new file for a leftover and removed it
// before the lock was taken: the caller then tries another name. `held` says
// whether the lock was taken: on a file system without locks the file is made
// all the same, unheld. On failure the descriptor is empty and `error` says
// why.
QELCORE_API ScopedDescriptor MakeHeldNativeFile(const char* nativePath, int flags, int mode, bool& held,
                                                std::error_code& error);

// Removes the files of the folder `nativeFolder` whose names `isCandidate`
// accepts and that no process holds. For each such entry: opens it without
// following a symbolic link and without waiting (a named pipe or a device is
// not waited on), keeps it only if it is a regular file, tries its exclusive
// lock without waiting, and removes the name only while the name still names
// the file found unheld, so a file put under that name meanwhile stays.
// Guarantees: a file whose lock a process holds, a symbolic link, a folder or
// any other entry that is not a regular file, and an entry `isCandidate`
// refuses are never removed. NOT guaranteed: on a file system without locks
// no lock can be taken, so nothing is removed there; an entry that cannot be
// opened (no permission) stays; entries made or removed while the folder is
// read may or may not be seen; a file held by a process that lost its lock
// some other way (a network file system that dropped it) can be removed.
// Failures are not reported: whatever cannot be removed is left as it is.
QELCORE_API void RemoveUnheldFiles(const char* nativeFolder, const std::function<bool(const char* name)>& isCandidate);

}  // namespace qelcore::os
