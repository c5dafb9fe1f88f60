#pragma once

#include <ctime>

#include <qelcore/Export.h>
#include <qelcore/os/Expected.h>

// The system's calendar: the clock and the time zone in effect.
namespace qelcore::os {

// Seconds since 1970-01-01 00:00 UTC, from the system clock.
QELCORE_API long long CurrentTime() noexcept;

// The local broken-down time of `seconds` since the epoch, through the time
// zone in effect (TZ), or, when the conversion rejects the value (a year the
// calendar functions cannot represent), the system's reason. Any thread.
QELCORE_API Expected<std::tm> ToLocalTime(long long seconds) noexcept;

}  // namespace qelcore::os
