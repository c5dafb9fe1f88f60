#pragma once

#include <ctime>

// The calendar calls of the encoding log. Each platform supplies its own
// definitions (posix/PlatformTime.cpp here).
namespace OZR::foundation::logfile {

// Seconds since 1970-01-01 00:00 UTC, from the system clock.
long long CurrentTime();

// The local broken-down time of `seconds` since the epoch, through the time
// zone in effect (TZ). False, with `out` unspecified, when the conversion
// rejects the value (a year the calendar functions cannot represent).
bool ToLocalTime(long long seconds, std::tm& out);

}  // namespace OZR::foundation::logfile
