#pragma once

#include <string_view>

#include <qelui/Export.h>

namespace qelui::scribe {

// The number of character cells that a code point takes on a terminal: 0 for
// combining marks, format and control characters, 2 for wide and full-width
// characters, 1 otherwise.
QELUI_API int CellWidth(char32_t codePoint);

// The cells that UTF-16 text takes (unpaired surrogates count as one cell each,
// as the replacement character they are shown as).
QELUI_API int CellWidth(std::u16string_view text);

}  // namespace qelui::scribe
