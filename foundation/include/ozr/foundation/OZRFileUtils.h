#pragma once

#include <cstdint>

#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRTypes.h>

// Creation and modification times of files and folders.
namespace OZR::foundation::AppUtils::FileUtils {

// A calendar time of a file in Coordinated Universal Time, as the file system
// keeps it (no conversion to local time); the day of the week is not kept.
struct DateTime {
  std::int32_t kind = 0;         // 2 once the fields below have been filled
  std::uint8_t day = 0;          // 1 to 31
  std::uint8_t month = 0;        // 1 to 12
  std::int32_t year = 0;         // the full year, such as 2017
  std::uint8_t hour = 0;         // 0 to 23
  std::uint8_t minute = 0;       // 0 to 59
  std::uint8_t second = 0;       // 0 to 59
  std::int32_t millisecond = 0;  // 0 to 999
};

// The result of the time functions when the attributes of the path cannot be
// read (no such file or folder, no access): 0xA00F0001 as a signed value.
inline constexpr int kFileAttributesUnreadable = static_cast<int>(0xA00F0001u);

// Fills `*time` with the creation time of the file or folder at `path` and
// returns 0; returns kFileAttributesUnreadable, leaving `*time` untouched, when
// the path's attributes cannot be read. `time` must not be null. On Linux the creation time is the birth
// time where the file system keeps one; where it does not, it is the earlier
// of the status-change time and the modification time, so it is never later
// than the modification time.
OZR_FOUNDATION_API int GetCreationTime(UString path, DateTime* time);

// The same for the time of the last write to the file's content.
OZR_FOUNDATION_API int GetModificationTime(UString path, DateTime* time);

}  // namespace OZR::foundation::AppUtils::FileUtils
