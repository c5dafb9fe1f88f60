#pragma once

#include <qelcore/os/FileHandle.h>

// The terminal as the terminal presenter uses it: a thin layer over the
// operating system's terminal calls (its size, its modes and the signals
// that must restore them), so that another system only replaces this
// folder. Writing to the terminal and waiting for its input go through
// qelcore/os (ui/TerminalIO.h).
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

}  // namespace qelui::terminal
