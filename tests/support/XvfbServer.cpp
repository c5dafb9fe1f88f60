/*
 * Runs a private X server as a child process and points this process's environment at it. The
 * constructor forks, starts Xvfb and waits on a pipe for the display number; only when that has
 * come does it change the environment. A failure on the way leaves a message and an empty display
 * name, which is how Started() tells the two outcomes apart. The shared server is one such object
 * held for a whole suite.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

namespace ozr::testing {
namespace {

// Generous: a loaded two-core machine may take a while to start a server.
constexpr int kStartLimitMs = 30000;

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

XvfbServer::XvfbServer() {
  const std::string program = Program();
  if (program.empty()) {
    error_ = "Xvfb is not installed";
    return;
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The server ends with the test, also when the test is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The copy lacks the close-on-exec flag, so it stays open through execl.
    dup2(report[1], 3);  // the one descriptor the server inherits besides the standard ones
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(program.c_str(), "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
          static_cast<char*>(nullptr));
    // Reached only when execl failed. _exit skips the exit handlers and buffered output that the
    // child copied from the test process.
    _exit(127);
  }
  // With the parent's write end closed, a server that dies early makes read return 0, and the wait
  // ends at once instead of at the limit.
  close(report[1]);
  if (pid_ < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    close(report[0]);
    return;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (number.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{report[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[32];
    const ssize_t count = read(report[0], buffer, sizeof buffer);
    if (count <= 0) break;
    // The number may come in pieces, so reading goes on to the line end: "5" and then "9\n" make
    // display ":59".
    number.append(buffer, static_cast<size_t>(count));
  }
  close(report[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not report a display";
    return;
  }
  number.erase(number.find('\n'));
  display_ = ":" + number;
  if (const char* previous = std::getenv("DISPLAY")) {
    hadDisplay_ = true;
    previousDisplay_ = previous;
  }
  setenv("DISPLAY", display_.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("GDK_BACKEND", "x11", 1);
  setenv("GSK_RENDERER", "cairo", 1);
  setenv("GDK_DEBUG", "gl-disable", 1);
  setenv("GTK_A11Y", "none", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status;
    // Waiting reaps the child, so no zombie is left; a wait that a signal interrupted is taken up
    // again.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A server that did not start never changed DISPLAY, so there is nothing to restore.
  if (!Started()) return;
  if (hadDisplay_)
    setenv("DISPLAY", previousDisplay_.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

namespace {

std::unique_ptr<XvfbServer>& SharedServer() {
  static std::unique_ptr<XvfbServer> server;
  return server;
}

}  // namespace

void SharedXvfbServer::Start() {
  if (MissingProgram().empty()) SharedServer() = std::make_unique<XvfbServer>();
}

void SharedXvfbServer::Stop() { SharedServer().reset(); }

std::string SharedXvfbServer::MissingProgram() {
  if (XvfbServer::Program().empty()) return "Xvfb is not installed (Debian package xvfb)";
  if (FindProgram("xdotool").empty()) return "xdotool is not installed (Debian package xdotool)";
  return {};
}

// Start leaves the pointer empty when a program is missing, so callers check MissingProgram()
// first, as the fixture's SetUp does.
const XvfbServer& SharedXvfbServer::Get() { return *SharedServer(); }

std::string ShellOutput(const std::string& command, int timeoutSeconds) {
  // The shell interprets the command as it stands: "xdotool key a" with 30 runs as "timeout 30
  // xdotool key a 2>/dev/null".
  const std::string limited = "timeout " + std::to_string(timeoutSeconds) + " " + command + " 2>/dev/null";
  // If popen fails the pointer is null: pclose is not called and the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(limited.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace ozr::testing
