/*
 * Walks the name one UTF-8 sequence at a time and builds its printable form. Each decode moves the
 * read position past the bytes it took, so the span from the saved start to that position is what
 * gets copied, replaced or escaped.
 */
#include "EscapedName.h"

#include <cstdint>
#include <cstdio>

extern "C" {
#include <libavutil/avstring.h>
}

namespace ozrin {
namespace {

// Four characters, as in "\x1b", and the terminating null fill the buffer exactly.
void AppendHexEscape(std::string& text, unsigned char byte) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  text += escape;
}

bool IsControl(std::int32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

std::string EscapedName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  const auto* next = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto* const end = next + name.size();
  while (next < end) {
    const std::uint8_t* const start = next;
    std::int32_t code = 0;
    // A noncharacter (U+FFFE, U+FFFF) is well-formed UTF-8 all the same.
    const bool wellFormed = av_utf8_decode(&code, &next, end, AV_UTF8_FLAG_ACCEPT_NON_CHARACTERS) >= 0;
    if (wellFormed && code == '\\') {
      text += "\\\\";
    } else if (wellFormed && code == '\n') {
      text += "\\n";
    } else if (wellFormed && code == '\r') {
      text += "\\r";
    } else if (wellFormed && code == '\t') {
      text += "\\t";
    } else if (wellFormed && !IsControl(code)) {
      text.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(next - start));
    } else {
      // Controls and malformed input both end here, escaped by byte, not code point: U+009B gives
      // "\xc2\x9b".
      for (const std::uint8_t* byte = start; byte < next; ++byte) AppendHexEscape(text, *byte);
    }
  }
  return text;
}

}  // namespace ozrin
