#pragma once

#include <qelcore/UString.h>

#include <TRN/Export.h>

// Splitting and joining of file system paths held as UString.
//
// A path splits into four parts that concatenate back to it exactly:
//   drive + directory + file + extension == path
// - drive: the volume prefix; POSIX paths have none, so it is always empty.
// - directory: everything up to and including the last "/" ("/" for the root,
//   empty when the path holds no "/").
// - file: the last component without its extension; empty when the path ends
//   in "/".
// - extension: the last component from its last "." on, the "." included
//   ("a.tar.gz" gives ".gz", "clip." gives "."). Leading dots belong to the
//   name, so ".profile", "." and ".." have no extension.
// Only the text is examined; nothing is normalised and the disk is not read
// (except by ExistsOnDisk). All functions are safe from any thread.
namespace TRN::PathUtils {

// drive + directory + name + extension, with a "/" added after a non-empty
// directory that does not end in one, and a "." added before a non-empty
// extension that does not start with one. So
// MakeFullPath(GetDrivePart(p), GetDirectoryPart(p), GetFilePart(p), GetExtensionPart(p)) == p.
TRN_API qelcore::UString MakeFullPath(const qelcore::UString& drive, const qelcore::UString& directory,
                                      const qelcore::UString& name, const qelcore::UString& extension);

TRN_API qelcore::UString GetDrivePart(const qelcore::UString& path);
TRN_API qelcore::UString GetDirectoryPart(const qelcore::UString& path);
// The drive and directory parts together: the path of the folder that holds
// the file, with its trailing "/".
TRN_API qelcore::UString GetFullDirectoryPart(const qelcore::UString& path);
TRN_API qelcore::UString GetFilePart(const qelcore::UString& path);
TRN_API qelcore::UString GetExtensionPart(const qelcore::UString& path);

// The path with a "/" at its end, added only when it lacks one. An empty path
// stays empty: it names no folder, and a lone "/" would name the root.
TRN_API qelcore::UString AddTrailingSlash(const qelcore::UString& path);

// Whether a directory entry (file, folder, or link, even one whose target is
// missing) exists under the path. False for an empty path, for an entry that
// cannot be examined, and for a path that has no form in the file system's
// names (qelcore/filesupport/NativePath.h). One status call per query; throws
// only std::bad_alloc.
TRN_API bool ExistsOnDisk(const qelcore::UString& path);

}  // namespace TRN::PathUtils
