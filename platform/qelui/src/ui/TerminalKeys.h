#pragma once

#include <string_view>

namespace qelui::ui::terminal_keys {

// Whether a chunk of bytes read from a terminal in key-at-a-time mode holds a
// cancel key: Esc on its own, "c" or "C", or Ctrl-C (which arrives as a byte,
// not a signal, in that mode). The escape sequences of other keys (arrows,
// function keys: Esc "[" ... or Esc "O" x) are skipped, not taken for Esc.
bool HoldsCancelKey(std::string_view chunk);

}  // namespace qelui::ui::terminal_keys
