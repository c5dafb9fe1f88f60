#include <qelcore/os/LocalTime.h>

namespace qelcore::os {

static_assert(sizeof(std::time_t) >= sizeof(long long), "every 64-bit time must reach the calendar functions");

long long CurrentTime() noexcept { return static_cast<long long>(std::time(nullptr)); }

bool ToLocalTime(long long seconds, std::tm& out) noexcept {
  const std::time_t time = static_cast<std::time_t>(seconds);
  return ::localtime_r(&time, &out) != nullptr;
}

}  // namespace qelcore::os
