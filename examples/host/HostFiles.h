#pragma once

#include <cstdint>
#include <string_view>

#include <qelcore/os/Files.h>

#include "HostText.h"

// What the example programs ask of the file system, through the library's
// system seam.
namespace ozrin {

// The size in bytes of the regular file at `path` (following links), or 0 when
// there is none there or it cannot be examined.
inline std::uint64_t RegularFileSize(std::string_view path) {
  const qelcore::os::Expected<qelcore::os::FileStatus> status =
      qelcore::os::GetFileStatus(PathText(path), qelcore::os::Links::kFollow);
  if (!status || status->kind != qelcore::os::PathKind::kFile) return 0;
  return static_cast<std::uint64_t>(status->size);
}

}  // namespace ozrin
