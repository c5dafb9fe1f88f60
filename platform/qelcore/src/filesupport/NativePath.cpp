/*
 * Converts file names between native bytes and UTF-16 so that a name that is not UTF-8 survives
 * the round trip. Well-formed UTF-8 is decoded as usual, while each byte of an ill-formed sequence
 * travels as a lone low surrogate, which decoded UTF-8 never produces.
 */
#include <qelcore/filesupport/NativePath.h>

#include <cstdint>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "utility/IcuLength.h"

namespace qelcore::filesupport {
namespace {

// The code units that carry the bytes 0x80 to 0xFF of a name that is not UTF-8.
constexpr char16_t kByteCarrierBase = 0xDC00;
constexpr UChar32 kFirstByteCarrier = 0xDC80;
constexpr UChar32 kLastByteCarrier = 0xDCFF;

}  // namespace

UString PathFromNativeBytes(std::string_view native) {
  UString path;
  // Enough for any input, since no sequence yields more code units than it has bytes.
  path.reserve(native.size());
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(native.data());
  const int32_t length = utility::internal::IcuLength(native.size());
  for (int32_t next = 0; next < length;) {
    const int32_t start = next;
    UChar32 character;
    U8_NEXT(bytes, next, length, character);
    // U8_NEXT reports an ill-formed sequence as a negative value with `next` already past it. A
    // byte 0xFF is stored as 0xDC00 + 0xFF = 0xDCFF.
    if (character < 0) {
      // Each byte of the ill-formed sequence (all 0x80 or above) on its own.
      for (int32_t i = start; i < next; ++i) path.push_back(static_cast<char16_t>(kByteCarrierBase + bytes[i]));
    } else if (U_IS_BMP(character)) {
      path.push_back(static_cast<char16_t>(character));
    } else {
      path.push_back(static_cast<char16_t>(U16_LEAD(character)));
      path.push_back(static_cast<char16_t>(U16_TRAIL(character)));
    }
  }
  return path;
}

std::optional<UTF8String> NativeBytesOfPath(std::u16string_view path) {
  UTF8String native;
  native.reserve(path.size());
  const int32_t length = utility::internal::IcuLength(path.size());
  for (int32_t next = 0; next < length;) {
    UChar32 character;
    U16_NEXT(path.data(), next, length, character);
    // U16_NEXT joins proper pairs, so a surrogate seen here stands alone.
    if (U_IS_SURROGATE(character)) {
      // Other lone surrogates carry no byte, so the path has no native form.
      if (character < kFirstByteCarrier || character > kLastByteCarrier) return std::nullopt;
      native.push_back(static_cast<char>(character - kByteCarrierBase));
      continue;
    }
    std::uint8_t encoded[U8_MAX_LENGTH];
    int32_t encodedLength = 0;
    // This macro checks nothing; surrogates were dealt with above, so the value is a valid code
    // point.
    U8_APPEND_UNSAFE(encoded, encodedLength, character);
    native.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(encodedLength));
  }
  return native;
}

}  // namespace qelcore::filesupport
