#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include <qelcore/Export.h>
#include <qelcore/UString.h>

namespace qelcore::utility {

// An output stream of UTF-16 text held in memory: text and numbers are
// appended with <<, and str() gives the text built so far.
//
// UString and UTF-16 text (const char16_t*, std::u16string_view) are appended
// as they are; 8-bit text (const char*, std::string_view) is widened one byte
// to one code unit, so it is meant for ASCII. A char or char16_t is one
// character. Every other integer type, std::int8_t and std::uint8_t included,
// is written in decimal with a "-" when negative; a double or a float in the
// shortest form that reads back to the same value of its own type ("0.1",
// "1e+20", "inf", "nan"), so 0.1f is written "0.1" as well.
// bool is refused, so that a stray condition never becomes "1".
//
// The stream owns its buffer; it is not thread-safe, so one thread at a time
// may use it. Only allocation can fail (std::bad_alloc).
class QELCORE_API UTF16StringStream {
 public:
  UTF16StringStream() = default;

  UTF16StringStream& operator<<(const UString& text) {
    buffer_.append(text);
    return *this;
  }
  UTF16StringStream& operator<<(std::u16string_view text) {
    buffer_.append(text);
    return *this;
  }
  UTF16StringStream& operator<<(const char16_t* text) { return *this << std::u16string_view(text); }
  UTF16StringStream& operator<<(char16_t character) {
    buffer_.push_back(character);
    return *this;
  }
  UTF16StringStream& operator<<(std::string_view text);
  UTF16StringStream& operator<<(const char* text) { return *this << std::string_view(text); }
  UTF16StringStream& operator<<(char character) { return *this << std::string_view(&character, 1); }
  UTF16StringStream& operator<<(double value);
  UTF16StringStream& operator<<(float value);
  UTF16StringStream& operator<<(bool) = delete;

  template <std::integral Integer>
  requires(!std::is_same_v<Integer, bool> && !std::is_same_v<Integer, char> &&
           !std::is_same_v<Integer, char16_t>) UTF16StringStream&
  operator<<(Integer value) {
    if constexpr (std::is_signed_v<Integer>)
      return AppendSigned(value);
    else
      return AppendUnsigned(value);
  }

  // The text is in the buffer as soon as it is appended; flush() lets code
  // written for streams mark the end of a line as it would elsewhere.
  UTF16StringStream& flush() { return *this; }

  // The number of UTF-16 code units appended so far.
  std::size_t size() const { return buffer_.size(); }

  UString str() const { return buffer_; }

 private:
  UTF16StringStream& AppendSigned(long long value);
  UTF16StringStream& AppendUnsigned(unsigned long long value);
  template <class Number>
  UTF16StringStream& AppendNumber(Number value);
  // Widens 8-bit text one byte to one code unit.
  UTF16StringStream& AppendBytes(const char* first, const char* last);

  UString buffer_;
};

}  // namespace qelcore::utility
