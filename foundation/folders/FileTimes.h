#pragma once

#include <cstdint>
#include <optional>

#include <qelcore/os/Files.h>
#include <ozr/foundation/OZRTypes.h>

// The file system's side of the file-time functions, read through the
// system's file status (qelcore/os/Files.h).
namespace OZR::foundation::platform {

using FileTime = qelcore::os::Timestamp;

struct FileTimes {
  FileTime creation;  // see OZRFileUtils.h for what stands in for it
  FileTime modification;
};

// The times of the file or folder at `path` (symbolic links followed), or
// nothing when its attributes cannot be read.
std::optional<FileTimes> ReadFileTimes(const UString& path);

}  // namespace OZR::foundation::platform
