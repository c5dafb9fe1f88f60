/*
 * Wraps the C library's clock and calendar calls and keeps no state between them.
 */
#include "../PlatformTime.h"

namespace OZR::foundation::logfile {

static_assert(sizeof(std::time_t) >= sizeof(long long), "every 64-bit time must reach the calendar functions");

long long CurrentTime() { return static_cast<long long>(std::time(nullptr)); }

bool ToLocalTime(long long seconds, std::tm& out) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  // Fills the caller's `out`, where std::localtime would share one static buffer between threads.
  return ::localtime_r(&time, &out) != nullptr;
}

}  // namespace OZR::foundation::logfile
