#include "posix/Terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cstdlib>
#include <span>
#include <system_error>

#include <qelcore/os/Files.h>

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
  qelcore::os::WriteAll(saved.outputFd, kRestoreSequence, sizeof kRestoreSequence - 1);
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
  saved.modesSaved = qelcore::os::IsTerminal(inputFd) && tcgetattr(inputFd, &saved.modes) == 0;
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

void WriteAll(int fd, std::string_view bytes) noexcept { qelcore::os::WriteAll(fd, bytes.data(), bytes.size()); }

WakePipe::WakePipe() {
  std::error_code error;
  pipe_ = qelcore::os::MakePipe(error);
  if (error) throw std::system_error(error, "pipe2");
}

WakePipe::~WakePipe() = default;

void WakePipe::Wake() noexcept {
  const char byte = 1;
  qelcore::os::WriteAll(pipe_.writeEnd.Get(), &byte, 1);  // a full pipe is awake already
}

void WakePipe::Drain() noexcept {
  char buffer[64];
  std::size_t count = 0;
  while (!qelcore::os::ReadSome(pipe_.readEnd.Get(), buffer, sizeof buffer, count) && count > 0) {
  }
}

Readiness WaitForInput(int inputFd, const WakePipe& wake, int timeoutMs) {
  using qelcore::os::ReadState;
  // Without input only the wake is waited for; the input's state stays kNothing.
  qelcore::os::ReadWait waits[2] = {{wake.ReadEnd()}, {inputFd}};
  qelcore::os::WaitForReadable(std::span(waits, inputFd >= 0 ? 2 : 1), timeoutMs);
  if (waits[0].state == ReadState::kNothing && waits[1].state == ReadState::kNothing)
    return Readiness::kTimeout;  // or a failed wait
  if (waits[0].state == ReadState::kReadable) return Readiness::kWake;
  if (waits[1].state == ReadState::kReadable) return Readiness::kInput;
  return Readiness::kInputClosed;  // hung up or failed without data
}

int ReadSome(int inputFd, char* buffer, int capacity) {
  std::size_t count = 0;
  qelcore::os::ReadSome(inputFd, buffer, static_cast<std::size_t>(capacity), count);
  return static_cast<int>(count);
}

}  // namespace qelui::terminal
