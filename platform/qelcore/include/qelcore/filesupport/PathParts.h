#pragma once

#include <cstddef>
#include <string_view>

#include <qelcore/Export.h>

namespace qelcore::filesupport {

// Where the parts of a path's last component begin: the one rule by which
// every layer splits a path into its folder, its name's title and its
// extension.
//
// The last component starts just after the last "/". Its extension is the
// part from its last "." on, except that dots at the start of the name belong
// to the title: ".profile", "." and ".." have no extension, "..old.txt" has
// ".txt", "archive.tar.gz" has ".gz" and "notes." has ".". A "." in a folder
// name is never an extension.
//
// Only the text is examined (nothing is normalised, the disk is not read).
// Offsets index `path` in UTF-16 code units; any thread may call.
struct PathParts {
  // Where the last component starts: just after the last separator, 0 when
  // the path has none, path.size() when the path ends in one.
  std::size_t nameStart = 0;
  // Where the extension's "." is; path.size() when the name has no extension.
  std::size_t extensionStart = 0;
};

QELCORE_API PathParts SplitPath(std::u16string_view path) noexcept;

}  // namespace qelcore::filesupport
