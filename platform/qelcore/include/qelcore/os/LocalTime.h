#pragma once

#include <ctime>

#include <qelcore/Export.h>

// The system's calendar: the clock and the time zone in effect.
namespace qelcore::os {

// Seconds since 1970-01-01 00:00 UTC, from the system clock.
QELCORE_API long long CurrentTime() noexcept;

// The local broken-down time of `seconds` since the epoch, through the time
// zone in effect (TZ). False, with `out` unspecified, when the conversion
// rejects the value (a year the calendar functions cannot represent). Any
// thread.
QELCORE_API bool ToLocalTime(long long seconds, std::tm& out) noexcept;

}  // namespace qelcore::os
