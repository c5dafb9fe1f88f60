#pragma once

#include <cstdint>
#include <optional>

#include <ozr/foundation/OZRTypes.h>

// The operating system's side of the file-time functions; each platform has
// its own implementation file (posix/FileTimes.cpp here).
namespace OZR::foundation::platform {

// A point in time as seconds and nanoseconds since 1970-01-01 00:00:00 UTC.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // 0 to 999999999
};

struct FileTimes {
  FileTime creation;  // see OZRFileUtils.h for what stands in for it
  FileTime modification;
};

// The times of the file or folder at `path` (symbolic links followed), or
// nothing when its attributes cannot be read.
std::optional<FileTimes> ReadFileTimes(const UString& path);

}  // namespace OZR::foundation::platform
