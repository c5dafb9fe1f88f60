#pragma once

#include <string>
#include <string_view>

#include <qelcore/UString.h>
#include <qelcore/utility/Unicode.h>

// Text conversions of the example programs: the library speaks UTF-16, the
// command line, the terminal and Linux paths speak UTF-8.
namespace ozrin {

inline std::string Utf8(std::u16string_view text) {
  const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(text);
  return std::string(utf8.data(), utf8.size());
}

inline qelcore::UString Utf16(std::string_view text) { return qelcore::utility::UTF8ToUTF16(text); }

}  // namespace ozrin
