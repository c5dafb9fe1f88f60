#pragma once

#include <string_view>

#include <qelcore/Export.h>
#include <qelcore/filesupport/File.h>

namespace qelcore::filesupport {

// Replaces the whole content of `target` with `bytes` so that a reader (or a
// crash) sees either the old file or the new one, never a cut-short one.
//
// The bytes go to a new temporary file in the target's folder, which is then
// renamed over the target. Where the file system allows, the temporary has no
// name while it is written and gets a unique one (".<name>.XXXXXX") only just
// before the rename, so a process killed during a save leaves nothing behind;
// elsewhere it is named from the start. A living save holds its temporary's
// advisory lock, and each save first removes the temporaries of the same
// target that nobody holds, which is what a killed save may have left.
//
// The new file keeps the permission bits of the file it replaces, or gets
// those of a plain new file (0666 less the umask) when there was none;
// ownership is not carried over. With `syncToDisk` the file and then its
// folder are forced to the storage device before the call returns.
//
// A target that is a symbolic link is followed to the file at the end of its
// chain of links (os::FollowLinks: relative links read against their own
// folders), and that file is replaced as above, with its temporary in its own
// folder; every link stays as it is. A chain that ends at no file (a dangling
// link) or runs in a loop fails with file_exception, its code
// std::errc::no_such_file_or_directory or
// std::errc::too_many_symbolic_link_levels, before anything is made.
//
// On failure the temporary file is removed, the old file is untouched, and
// file_exception names the path given (the link's, for a link) and the
// operating system's reason. Any thread may call it; concurrent replacements
// of one target leave one of the contents. Not guaranteed: that a hidden file
// named like a temporary of the target (".<name>." and six letters or digits)
// that no process holds is kept; that a link changed while the call runs
// leads the bytes to its new end (they go to the file it led to when it was
// followed).
QELCORE_API void ReplaceFileContents(const File& target, std::string_view bytes, bool syncToDisk = true);

}  // namespace qelcore::filesupport
