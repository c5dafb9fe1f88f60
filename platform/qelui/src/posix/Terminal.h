#pragma once

#include <string_view>

#include <qelcore/os/FileHandle.h>
#include <qelcore/os/Files.h>

// The terminal as the terminal presenter uses it: a thin layer over the
// operating system's terminal calls, so that another system only replaces
// this file's implementation.
namespace qelui::terminal {

struct Size {
  int columns = 0;
  int rows = 0;
};

// The size of the terminal open as `file`; 80 x 24 when it is no terminal or
// does not say.
Size QuerySize(qelcore::os::FileRef file);

// Puts the terminal on `input` into key-at-a-time mode (no line editing, no
// echo, control keys arrive as bytes instead of signals) and hides the cursor
// on `output`. Until LeaveKeyMode, the terminal is also restored when the
// process ends through exit or a terminating signal. Does only the cursor
// part when `input` is not a terminal, and leaves the cursor alone when
// `output` is empty (a terminal that knows no such sequences). One caller at
// a time.
void EnterKeyMode(qelcore::os::FileRef input, qelcore::os::FileRef output);
// Restores what EnterKeyMode changed: the terminal's modes, colours and
// cursor. Does nothing when the terminal is not in key mode.
void LeaveKeyMode() noexcept;

// Writes all of bytes to `file`, retrying short writes; gives up quietly on
// an error (a terminal that went away).
void WriteAll(qelcore::os::FileRef file, std::string_view bytes) noexcept;

// A pipe whose write end wakes a thread waiting in WaitForInput.
class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  void Wake() noexcept;
  // Empties the pipe after a wake.
  void Drain() noexcept;
  qelcore::os::FileRef ReadEnd() const { return pipe_.readEnd; }

 private:
  qelcore::os::Pipe pipe_;
};

enum class Readiness { kTimeout, kInput, kWake, kInputClosed };

// Waits until `input` has bytes (or is closed), wake is woken, or timeoutMs
// pass (negative: no limit). An empty `input` waits for the wake alone.
Readiness WaitForInput(qelcore::os::FileRef input, const WakePipe& wake, int timeoutMs);

// Reads what `input` holds now, up to capacity bytes; 0 at end of input (and
// on failure).
int ReadSome(qelcore::os::FileRef input, char* buffer, int capacity);

}  // namespace qelui::terminal
