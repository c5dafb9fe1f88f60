#pragma once

// Files that a process marks as its own while it writes them, by holding
// their exclusive advisory lock (LockExclusive in Files.h), so that a file of
// the same kind that no process holds can be told for the leftover of a
// process that was killed (or crashed, or lost its power) before it could
// remove it. Names are the file system's own (NativeName.h). Both functions
// may be called from any thread; they call the system through Files.h
// alone.

#include <functional>
#include <system_error>

#include <qelcore/Export.h>
#include <qelcore/os/Expected.h>
#include <qelcore/os/FileHandle.h>
#include <qelcore/os/NativeName.h>

namespace qelcore::os {

// A file that MakeHeldFile made: open for writing, and whether its lock is
// held.
struct HeldFile {
  FileHandle file;
  bool held = false;
};

// Makes the new file `name` (open for writing, with Permissions::kShared) and
// takes its exclusive lock, which the file keeps until the last handle of
// this open file is closed, also when the process ends. Fails with
// std::errc::file_exists when anything is named `name` already, and also
// when RemoveUnheldFiles took the new file for a leftover and removed it
// before the lock was taken: the caller then tries another name. On a file
// system without locks the file is made all the same, unheld.
QELCORE_API Expected<HeldFile> MakeHeldFile(const NativeName& name);

// Removes the files of the folder `folder` whose names `isCandidate` accepts
// and that no process holds. For each such entry: opens it without following
// a symbolic link and without waiting (a named pipe or a device is not
// waited on), keeps it only if it is a regular file, tries its exclusive lock
// without waiting, and removes the name only while the name still names the
// file found unheld, so a file put under that name meanwhile stays.
// Guarantees: a file whose lock a process holds, a symbolic link, a folder or
// any other entry that is not a regular file, and an entry `isCandidate`
// refuses are never removed. NOT guaranteed: on a file system without locks
// no lock can be taken, so nothing is removed there; an entry that cannot be
// opened (no permission) stays; entries made or removed while the folder is
// read may or may not be seen; a file held by a process that lost its lock
// some other way (a network file system that dropped it) can be removed.
// Failures are not reported: whatever cannot be removed is left as it is.
QELCORE_API void RemoveUnheldFiles(const NativeName& folder,
                                   const std::function<bool(const NativeName& name)>& isCandidate);

}  // namespace qelcore::os
