#include "proplist/XmlText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/utf8.h>

namespace qelcore::proplist::xmltext {
namespace {

bool IsXmlChar(UChar32 c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::string DescribeCharacter(UChar32 c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

// Reads the numeric character reference that starts at text[at] ("&#...;"),
// returning the code point it names, or nullopt when it is malformed.
std::optional<UChar32> ReadCharacterReference(std::string_view text, std::size_t at, std::size_t& end) {
  std::size_t digits = at + 2;
  int base = 10;
  if (digits < text.size() && text[digits] == 'x') {
    base = 16;
    ++digits;
  }
  const std::size_t semicolon = text.find(';', digits);
  if (semicolon == std::string_view::npos || semicolon == digits) return std::nullopt;
  std::uint32_t value = 0;
  const auto [stop, error] = std::from_chars(text.data() + digits, text.data() + semicolon, value, base);
  if (error != std::errc() || stop != text.data() + semicolon) return std::nullopt;
  end = semicolon + 1;
  // Anything beyond the last code point is reported as U+110000.
  return static_cast<UChar32>(std::min<std::uint32_t>(value, 0x110000));
}

// The ASCII bytes that stand for themselves: printable ones, tab, line feed
// and carriage return; in a document, "&" starts a reference and is looked at.
constexpr std::array<bool, 128> PlainAscii(bool inDocument) {
  std::array<bool, 128> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = true;
  plain['\t'] = plain['\n'] = plain['\r'] = true;
  if (inDocument) plain['&'] = false;
  return plain;
}
constexpr std::array<bool, 128> kPlainInText = PlainAscii(false);
constexpr std::array<bool, 128> kPlainInDocument = PlainAscii(true);

#if defined(__SSE2__)
// A bit for each byte of block that is not plain (see PlainAscii).
int NotPlainBits(__m128i block, __m128i ampersand) {
  // Compared as signed bytes, everything from 0x80 up is below 0x20 too.
  const __m128i control = _mm_cmplt_epi8(block, _mm_set1_epi8(0x20));
  const __m128i lineBreakOrTab = _mm_or_si128(
      _mm_cmpeq_epi8(block, _mm_set1_epi8('\t')),
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))));
  return _mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(lineBreakOrTab, control), _mm_cmpeq_epi8(block, ampersand)));
}
#endif

// The offset of the first byte at or after i that is not plain, or a little
// before it (in the last 15 bytes): blocks of 64, then 16, bytes are looked
// at at once.
int32_t SkipPlainBlocks(const uint8_t* bytes, int32_t i, int32_t length, bool inDocument) {
#if defined(__SSE2__)
  const __m128i ampersand = _mm_set1_epi8(inDocument ? '&' : 0);
  const auto block = [bytes](int32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
  for (; i + 64 <= length; i += 64) {
    if ((NotPlainBits(block(i), ampersand) | NotPlainBits(block(i + 16), ampersand) |
         NotPlainBits(block(i + 32), ampersand) | NotPlainBits(block(i + 48), ampersand)) != 0)
      break;
  }
  for (; i + 16 <= length; i += 16) {
    if (const int special = NotPlainBits(block(i), ampersand)) return i + __builtin_ctz(static_cast<unsigned>(special));
  }
#endif
  return i;
}

std::optional<Fault> Scan(std::string_view text, bool checkReferences) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    return Fault{0, "text longer than 2 GB"};
  const std::array<bool, 128>& plain = checkReferences ? kPlainInDocument : kPlainInText;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    i = SkipPlainBlocks(bytes, i, length, checkReferences);
    while (i < length && bytes[i] < 0x80 && plain[bytes[i]]) ++i;
    if (i == length) break;
    const uint8_t byte = bytes[i];
    const auto start = static_cast<std::size_t>(i);
    if (byte == '&') {
      ++i;
      if (i < length && bytes[i] == '#') {
        std::size_t end = 0;
        const std::optional<UChar32> named = ReadCharacterReference(text, start, end);
        if (!named) return Fault{start, "a malformed character reference"};
        if (!IsXmlChar(*named))
          return Fault{start, "a character reference to " + DescribeCharacter(*named) + ", which XML cannot carry"};
        i = static_cast<int32_t>(end);
      }
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return Fault{start, "invalid UTF-8"};
    if (!IsXmlChar(c)) return Fault{start, "the character " + DescribeCharacter(c) + ", which XML cannot carry"};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Fault> FindFault(std::string_view text) { return Scan(text, false); }

std::optional<Fault> FindDocumentFault(std::string_view document) { return Scan(document, true); }

}  // namespace qelcore::proplist::xmltext
