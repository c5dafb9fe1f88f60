#include "posix/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace qelui::terminal {
namespace {

// "Reset colours, show the cursor, start a fresh line."
constexpr char kRestoreSequence[] = "\x1b[0m\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";

constexpr int kRestoringSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT};

// What EnterKeyMode changed, kept where a signal handler can reach it.
struct SavedTerminal {
  volatile sig_atomic_t active = 0;
  int inputFd = -1;
  int outputFd = -1;
  bool modesSaved = false;
  termios modes{};
  struct sigaction previous[sizeof kRestoringSignals / sizeof kRestoringSignals[0]]{};
};

SavedTerminal saved;

// Async-signal-safe: only tcsetattr and write.
void RestoreTerminal() noexcept {
  if (saved.modesSaved) tcsetattr(saved.inputFd, TCSAFLUSH, &saved.modes);
  ssize_t ignored = write(saved.outputFd, kRestoreSequence, sizeof kRestoreSequence - 1);
  (void)ignored;
}

void RestoreThenDie(int signalNumber) {
  if (saved.active) {
    saved.active = 0;
    RestoreTerminal();
  }
  // Die of the same signal, as the process would have without us.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void RestoreAtExit() {
  if (saved.active) {
    saved.active = 0;
    RestoreTerminal();
  }
}

}  // namespace

Size QuerySize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return Size{80, 24};
  return Size{size.ws_col, size.ws_row};
}

void EnterKeyMode(int inputFd, int outputFd) {
  static const bool atExitRegistered = (std::atexit(RestoreAtExit), true);
  (void)atExitRegistered;
  if (saved.active) return;
  saved.inputFd = inputFd;
  saved.outputFd = outputFd;
  saved.modesSaved = isatty(inputFd) && tcgetattr(inputFd, &saved.modes) == 0;
  if (saved.modesSaved) {
    termios keys = saved.modes;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    keys.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    tcsetattr(inputFd, TCSAFLUSH, &keys);
  }
  struct sigaction restoring {};
  restoring.sa_handler = RestoreThenDie;
  sigemptyset(&restoring.sa_mask);
  for (size_t i = 0; i < std::size(kRestoringSignals); ++i) {
    sigaction(kRestoringSignals[i], &restoring, &saved.previous[i]);
  }
  saved.active = 1;
  WriteAll(outputFd, kHideCursor);
}

void LeaveKeyMode() noexcept {
  if (!saved.active) return;
  saved.active = 0;
  for (size_t i = 0; i < std::size(kRestoringSignals); ++i)
    sigaction(kRestoringSignals[i], &saved.previous[i], nullptr);
  RestoreTerminal();
}

void WriteAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

WakePipe::WakePipe() {
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::system_category(), "pipe2");
}

WakePipe::~WakePipe() {
  close(fds_[0]);
  close(fds_[1]);
}

void WakePipe::Wake() noexcept {
  const char byte = 1;
  ssize_t ignored = write(fds_[1], &byte, 1);  // a full pipe is awake already
  (void)ignored;
}

void WakePipe::Drain() noexcept {
  char buffer[64];
  while (read(fds_[0], buffer, sizeof buffer) > 0) {
  }
}

Readiness WaitForInput(int inputFd, const WakePipe& wake, int timeoutMs) {
  pollfd fds[2] = {{wake.ReadEnd(), POLLIN, 0}, {inputFd, POLLIN, 0}};
  const nfds_t count = inputFd >= 0 ? 2 : 1;
  int ready;
  do {
    ready = poll(fds, count, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return Readiness::kTimeout;
  if (fds[0].revents & POLLIN) return Readiness::kWake;
  if (fds[1].revents & POLLIN) return Readiness::kInput;
  return Readiness::kInputClosed;  // POLLHUP or POLLERR without data
}

int ReadSome(int inputFd, char* buffer, int capacity) {
  ssize_t count;
  do {
    count = read(inputFd, buffer, static_cast<size_t>(capacity));
  } while (count < 0 && errno == EINTR);
  return count < 0 ? 0 : static_cast<int>(count);
}

}  // namespace qelui::terminal
