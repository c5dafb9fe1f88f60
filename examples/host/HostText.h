#pragma once

#include <string>
#include <string_view>

#include <ozr/foundation/OZRAppUtils.h>
#include <qelcore/UString.h>
#include <qelcore/utility/Unicode.h>

// Text of the example programs: the library speaks UTF-16, the command line,
// the terminal and Linux paths speak UTF-8.
namespace ozrin {

inline std::string Utf8(std::u16string_view text) {
  const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(text);
  return std::string(utf8.data(), utf8.size());
}

inline qelcore::UString Utf16(std::string_view text) { return qelcore::utility::UTF8ToUTF16(text); }

// A duration as "HH:MM:SS", whole seconds.
inline std::string DurationText(double seconds) {
  double hours = 0, minutes = 0, wholeSeconds = 0;
  return Utf8(OZR::foundation::AppUtils::SecondsToHHMMSSString(seconds, hours, minutes, wholeSeconds));
}

}  // namespace ozrin
