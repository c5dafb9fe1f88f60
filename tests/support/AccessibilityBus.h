#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace ozr::testing {

// A D-Bus session of the test's own with the accessibility bus running on it,
// as on a desktop where a screen reader is in use: dbus-run-session starts a
// session bus and, on it, at-spi-bus-launcher, which starts the accessibility
// bus at once. The maker points DBUS_SESSION_BUS_ADDRESS at the session and
// unsets GTK_A11Y and NO_AT_BRIDGE (which XvfbServer sets for quiet tests),
// so that GTK initialised afterwards in this process, or in a program it
// starts, makes its widgets readable there; it returns once the launcher
// answers on the session bus. Make it after the X server (the launcher
// announces the accessibility bus on the display too) and before GTK.
//
// The destructor ends the whole session (its process group: the session bus,
// the launcher, the accessibility bus and its registry) and puts the three
// variables back as they were; a test process that dies without it ends the
// session too (the launcher ends when a pipe from this process closes). Not thread-safe: made and destroyed on the
// test's main thread while no other thread reads the environment.
class AccessibilityBus {
 public:
  // Why an accessibility bus cannot be had here ("at-spi2-core is not
  // installed ..."), for a skip; empty when dbus-run-session, dbus-send,
  // at-spi-bus-launcher, /usr/bin/python3 and its pyatspi module (which
  // ReadAccessibilityTree runs) are all there.
  static std::string MissingProgram();

  // Starts the session; Started() says whether it came up, Error() why not.
  AccessibilityBus();
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  bool Started() const { return error_.empty() && !address_.empty(); }
  const std::string& Error() const { return error_; }
  // The session bus's address ("unix:path=...").
  const std::string& SessionAddress() const { return address_; }

 private:
  pid_t pid_ = -1;
  int report_ = -1;         // the read end of the pipe the session's address came on
  int lifeline_ = -1;       // the write end of the pipe whose closing ends the session
  std::string runtimeDir_;  // the session's runtime folder, removed at the end
  std::string address_;
  std::string error_;
  std::optional<std::string> previousAddress_;
  std::optional<std::string> previousGtkA11y_;
  std::optional<std::string> previousNoAtBridge_;
};

}  // namespace ozr::testing
