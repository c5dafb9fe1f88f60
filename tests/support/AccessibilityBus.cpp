#include "AccessibilityBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "XvfbServer.h"

namespace ozr::testing {
namespace {

// Generous: a loaded two-core machine may take a while to start three daemons.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr char kLauncher[] = "/usr/libexec/at-spi-bus-launcher";
constexpr char kPython[] = "/usr/bin/python3";

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

}  // namespace

std::string AccessibilityBus::MissingProgram() {
  if (FindProgram("dbus-run-session").empty()) return "dbus-run-session is not installed (Debian package dbus-daemon)";
  if (FindProgram("dbus-send").empty()) return "dbus-send is not installed (Debian package dbus-bin)";
  if (access(kLauncher, X_OK) != 0) return "at-spi-bus-launcher is not installed (Debian package at-spi2-core)";
  if (access(kPython, X_OK) != 0) return "/usr/bin/python3 is not installed (Debian package python3)";
  if (ShellOutput(std::string(kPython) + " -c 'import pyatspi; print(1)'") != "1")
    return "the pyatspi module of /usr/bin/python3 is not installed (Debian package python3-pyatspi)";
  return {};
}

AccessibilityBus::AccessibilityBus() {
  if (const std::string missing = MissingProgram(); !missing.empty()) {
    error_ = missing;
    return;
  }
  const std::string runSession = FindProgram("dbus-run-session");
  // The accessibility bus's socket goes to a folder of the session's own,
  // not under the user's home.
  char runtimeTemplate[] = "/tmp/ozr-accessibility-XXXXXX";
  if (!mkdtemp(runtimeTemplate)) {
    error_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  runtimeDir_ = runtimeTemplate;
  // The shell run inside the session reports the session's address, starts
  // the launcher and ends it when its standard input, a pipe only this
  // process writes to, closes: at the destructor, or when the test process
  // dies however it dies. The session ends with the shell.
  const std::string script = std::string("echo \"$DBUS_SESSION_BUS_ADDRESS\"; XDG_RUNTIME_DIR='") + runtimeDir_ + "' " +
                             kLauncher + " --launch-immediately </dev/null >/dev/null & read -r line; kill $!";
  int report[2];
  int lifeline[2];
  if (pipe2(report, O_CLOEXEC) != 0 || pipe2(lifeline, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // A process group of its own, so that the destructor ends every daemon
    // of the session at once.
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(lifeline[0], STDIN_FILENO);
    dup2(report[1], STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(runSession.c_str(), "dbus-run-session", "--", "/bin/sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(report[1]);
  close(lifeline[0]);
  lifeline_ = lifeline[1];
  // Kept open until the end: the session's daemons may hold the other end as
  // their standard output.
  report_ = report[0];
  if (pid_ < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  setpgid(pid_, pid_);  // also here, so that the group exists whichever process runs first

  std::string address;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (address.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{report_, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t count = read(report_, buffer, sizeof buffer);
    if (count <= 0) break;
    address.append(buffer, static_cast<size_t>(count));
  }
  if (address.find('\n') == std::string::npos || address.rfind("unix:", 0) != 0) {
    error_ = "dbus-run-session did not report a session bus";
    return;
  }
  address.erase(address.find('\n'));

  // Up once the launcher owns its name on the session bus and gives the
  // accessibility bus's address. Its name is asked of the session bus
  // itself, so that no call to a name not yet owned starts a second launcher.
  const std::string onSession = "env DBUS_SESSION_BUS_ADDRESS='" + address + "' dbus-send --session --print-reply ";
  const std::string owned = onSession +
                            "--dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                            "string:org.a11y.Bus";
  while (ShellOutput(owned, 5).find("boolean true") == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) {
      error_ = "at-spi-bus-launcher did not take its name on the session bus";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ShellOutput(onSession + "--dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress").find("unix:") ==
      std::string::npos) {
    error_ = "at-spi-bus-launcher gave no accessibility bus";
    return;
  }

  address_ = address;
  previousAddress_ = Variable("DBUS_SESSION_BUS_ADDRESS");
  previousGtkA11y_ = Variable("GTK_A11Y");
  previousNoAtBridge_ = Variable("NO_AT_BRIDGE");
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  unsetenv("GTK_A11Y");
  unsetenv("NO_AT_BRIDGE");
}

AccessibilityBus::~AccessibilityBus() {
  if (lifeline_ >= 0) close(lifeline_);
  if (pid_ > 0) {
    kill(-pid_, SIGTERM);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (report_ >= 0) close(report_);
  if (!runtimeDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
  }
  if (!Started()) return;
  Restore("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
  Restore("GTK_A11Y", previousGtkA11y_);
  Restore("NO_AT_BRIDGE", previousNoAtBridge_);
}

}  // namespace ozr::testing
