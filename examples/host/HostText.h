#pragma once

#include <string>
#include <string_view>

#include <ozr/foundation/OZRAppUtils.h>
#include <ozr/foundation/OZRLifecycle.h>
#include <qelcore/UString.h>
#include <qelcore/filesupport/NativePath.h>
#include <qelcore/utility/Unicode.h>

// Text of the example programs: the library speaks UTF-16, the command line,
// the terminal and Linux paths speak UTF-8.
namespace ozrin {

inline std::string Utf8(std::u16string_view text) {
  const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(text);
  return std::string(utf8.data(), utf8.size());
}

inline qelcore::UString Utf16(std::string_view text) { return qelcore::utility::UTF8ToUTF16(text); }

// A path from the command line or the file system, and back, keeping the bytes
// of a name that is not UTF-8 (Utf16 and Utf8 would turn them into U+FFFD).
inline qelcore::UString PathText(std::string_view path) { return qelcore::filesupport::PathFromNativeBytes(path); }
inline std::string PathBytes(const qelcore::UString& path) {
  const auto native = qelcore::filesupport::NativeBytesOfPath(path);
  return native ? std::string(native->data(), native->size()) : Utf8(path);
}

// A duration as "HH:MM:SS", whole seconds.
inline std::string DurationText(double seconds) {
  double hours = 0, minutes = 0, wholeSeconds = 0;
  return Utf8(OZR::foundation::AppUtils::SecondsToHHMMSSString(seconds, hours, minutes, wholeSeconds));
}

// The line a program prints for --version: the program, the library's major
// and minor version and the application's name and version, such as
// "ozrin-prefs 11.1 (Ozrin 11.1.2)".
inline std::string VersionText(std::string_view program) {
  return std::string(program) + " " + std::to_string(OZR::foundation::MajorVersion()) + "." +
         std::to_string(OZR::foundation::MinorVersion()) + " (" + Utf8(OZR::foundation::kOZRApplicationName) + " " +
         Utf8(OZR::foundation::kOZRApplicationVersion) + ")\n";
}

}  // namespace ozrin
