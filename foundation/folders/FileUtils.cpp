/*
 * Turns the times that ReadFileTimes gives for a path into calendar fields in UTC. Both public
 * functions go through one template and differ only in the stamp they pick; an unreadable file and
 * a date outside the calendar end in the same error code.
 */
#include <ozr/foundation/OZRFileUtils.h>

#include <chrono>

#include "FileTimes.h"

namespace OZR::foundation::AppUtils::FileUtils {
namespace {

using platform::FileTime;
using platform::FileTimes;

// Fills `time` from `fileTime`; false when the time lies outside the years
// the calendar can hold (-32767 to 32767).
bool ToDateTime(const FileTime& fileTime, DateTime& time) {
  using namespace std::chrono;
  constexpr sys_seconds kFirst{sys_days{year::min() / January / 1}};
  constexpr sys_seconds kLast{sys_days{year::max() / December / 31} + days{1} - seconds{1}};
  // Checked before any calendar arithmetic, since year_month_day cannot hold a year beyond this
  // range.
  if (fileTime.seconds < kFirst.time_since_epoch().count() || fileTime.seconds > kLast.time_since_epoch().count())
    return false;
  const sys_seconds moment{seconds{fileTime.seconds}};
  // floor rounds toward the past, so the clock part stays between 0 and 86399 seconds: -1 gives 31
  // December 1969, 23:59:59, where truncation would give a negative clock.
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss<seconds> clock{moment - day};
  time.year = static_cast<int>(date.year());
  time.month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
  time.day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
  time.hour = static_cast<std::uint8_t>(clock.hours().count());
  time.minute = static_cast<std::uint8_t>(clock.minutes().count());
  time.second = static_cast<std::uint8_t>(clock.seconds().count());
  time.millisecond = static_cast<std::int32_t>(fileTime.nanoseconds / 1000000);
  time.kind = 2;
  return true;
}

template <class Pick>
int GetFileTime(const UString& path, DateTime* time, Pick pick) {
  const std::optional<FileTimes> times = platform::ReadFileTimes(path);
  DateTime filled;
  // The fields are filled locally first, so a failure leaves the caller's value untouched.
  if (!times || !ToDateTime(pick(*times), filled)) return kFileAttributesUnreadable;
  *time = filled;
  return 0;
}

}  // namespace

int GetCreationTime(UString path, DateTime* time) {
  return GetFileTime(path, time, [](const FileTimes& times) { return times.creation; });
}

int GetModificationTime(UString path, DateTime* time) {
  return GetFileTime(path, time, [](const FileTimes& times) { return times.modification; });
}

}  // namespace OZR::foundation::AppUtils::FileUtils
