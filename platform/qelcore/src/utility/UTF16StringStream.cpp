/*
 * Builds UTF-16 text by appending bytes, each widened to one code unit. Numbers are first written
 * as characters by std::to_chars, which ignores the locale, and then take the same path through
 * AppendBytes. No decoding takes place, so a multi-byte UTF-8 character would become several
 * units.
 */
#include <qelcore/utility/UTF16StringStream.h>

#include <charconv>

namespace qelcore::utility {

UTF16StringStream& UTF16StringStream::AppendBytes(const char* first, const char* last) {
  const std::size_t start = buffer_.size();
  buffer_.resize(start + static_cast<std::size_t>(last - first));
  // Going through unsigned char keeps byte 0xE9 as 0x00E9; where char is signed, a direct cast
  // would give 0xFFE9.
  for (char16_t* out = buffer_.data() + start; first != last; ++first, ++out)
    *out = static_cast<char16_t>(static_cast<unsigned char>(*first));
  return *this;
}

template <class Number>
UTF16StringStream& UTF16StringStream::AppendNumber(Number value) {
  // Room for the longest of them: a 64-bit integer takes at most 20 characters,
  // the shortest form of a double at most 24 ("-2.2250738585072014e-308").
  char digits[32];
  // std::to_chars writes no terminating NUL, so written.ptr is what marks the end of the digits.
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
  return AppendBytes(digits, written.ptr);
}

UTF16StringStream& UTF16StringStream::operator<<(std::string_view text) {
  return AppendBytes(text.data(), text.data() + text.size());
}

UTF16StringStream& UTF16StringStream::operator<<(double value) { return AppendNumber(value); }

UTF16StringStream& UTF16StringStream::operator<<(float value) { return AppendNumber(value); }

UTF16StringStream& UTF16StringStream::AppendSigned(long long value) { return AppendNumber(value); }

UTF16StringStream& UTF16StringStream::AppendUnsigned(unsigned long long value) { return AppendNumber(value); }

}  // namespace qelcore::utility
