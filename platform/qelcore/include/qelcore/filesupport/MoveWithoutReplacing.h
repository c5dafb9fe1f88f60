#pragma once

#include <qelcore/Export.h>
#include <qelcore/filesupport/File.h>

namespace qelcore::filesupport {

// Moves the file `from` to `to` in one step, as a rename does, but never
// replaces what is at `to`: when anything is there the move is refused and
// both paths are left as they were. For putting a finished output into place.
//
// Both paths must be on one file system. Where the file system cannot refuse
// a replacing rename itself, the file is linked under `to` (which fails when
// `to` exists) and then unlinked from `from`; a crash between the two steps
// leaves the file under both names.
//
// Failure raises file_exception naming `to` and the operating system's reason
// ("File exists" for a path that is taken). Any thread may call it.
QELCORE_API void MoveWithoutReplacing(const File& from, const File& to);

}  // namespace qelcore::filesupport
