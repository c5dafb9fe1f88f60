#include "Terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cstdlib>
#include <span>
#include <system_error>

#include <qelcore/os/Files.h>

#include "ui/TerminalIO.h"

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
  // A terminal that went away is not restored.
  static_cast<void>(qelcore::os::WriteAll(qelcore::os::FileRef::FromNative(saved.outputFd), kRestoreSequence,
                                          sizeof kRestoreSequence - 1));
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

Size QuerySize(qelcore::os::FileRef file) {
  winsize size{};
  if (ioctl(static_cast<int>(file.Native()), TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return Size{80, 24};
  return Size{size.ws_col, size.ws_row};
}

void EnterKeyMode(qelcore::os::FileRef input, qelcore::os::FileRef output) {
  const int inputFd = static_cast<int>(input.Native());
  static const bool atExitRegistered = (std::atexit(RestoreAtExit), true);
  (void)atExitRegistered;
  if (saved.active) return;
  saved.inputFd = inputFd;
  saved.outputFd = static_cast<int>(output.Native());
  saved.modesSaved = qelcore::os::IsTerminal(input) && tcgetattr(inputFd, &saved.modes) == 0;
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
  WriteAll(output, kHideCursor);
}

void LeaveKeyMode() noexcept {
  if (!saved.active) return;
  saved.active = 0;
  for (size_t i = 0; i < std::size(kRestoringSignals); ++i)
    sigaction(kRestoringSignals[i], &saved.previous[i], nullptr);
  RestoreTerminal();
}

}  // namespace qelui::terminal
