#pragma once

#include <string_view>

// The operating-system side of the path utilities; each platform has its own
// implementation file.
namespace TRN::platform {

// Whether a directory entry exists under `path` (the link itself for a
// symbolic link). False when the entry is missing, cannot be examined, or the
// path cannot be put into the platform's encoding. Throws only std::bad_alloc.
bool DirectoryEntryExists(std::u16string_view path);

}  // namespace TRN::platform
