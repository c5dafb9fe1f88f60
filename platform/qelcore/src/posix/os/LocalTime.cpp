/*
 * Reads the system clock in whole seconds and breaks such times down into local calendar fields.
 */
#include <qelcore/os/LocalTime.h>

#include <cerrno>

namespace qelcore::os {

static_assert(sizeof(std::time_t) >= sizeof(long long), "every 64-bit time must reach the calendar functions");

long long CurrentTime() noexcept { return static_cast<long long>(std::time(nullptr)); }

Expected<std::tm> ToLocalTime(long long seconds) noexcept {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  // A null result may come without errno being set; clearing it first keeps an older failure from
  // being reported as the cause.
  errno = 0;
  if (::localtime_r(&time, &local) == nullptr)
    return errno != 0 ? std::error_code(errno, std::system_category())
                      : std::make_error_code(std::errc::value_too_large);
  return local;
}

}  // namespace qelcore::os
