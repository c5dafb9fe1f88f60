#include "ui/TerminalKeys.h"

namespace qelui::ui::terminal_keys {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kControlC = '\x03';

// The index after the escape sequence that starts at i (an Esc followed by "["
// or "O"), or i + 1 for an Esc on its own.
size_t SkipSequence(std::string_view chunk, size_t i) {
  if (i + 1 >= chunk.size()) return i + 1;
  if (chunk[i + 1] == 'O') return i + 3;
  if (chunk[i + 1] != '[') return i + 1;
  size_t end = i + 2;
  while (end < chunk.size() && !(chunk[end] >= 0x40 && chunk[end] <= 0x7E)) ++end;
  return end + 1;
}

}  // namespace

bool HoldsCancelKey(std::string_view chunk) {
  for (size_t i = 0; i < chunk.size();) {
    const char byte = chunk[i];
    if (byte == kEscape) {
      const size_t next = SkipSequence(chunk, i);
      if (next == i + 1) return true;
      i = next;
      continue;
    }
    if (byte == 'c' || byte == 'C' || byte == kControlC) return true;
    ++i;
  }
  return false;
}

}  // namespace qelui::ui::terminal_keys
