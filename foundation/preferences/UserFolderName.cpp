#include "UserFolderName.h"

#include <cstddef>

#include <qelcore/utility/FileUtils.h>

namespace OZR::foundation {
namespace {

bool IsWhiteSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsEscapeDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// Whether the `count` units from `at` are all escape digits.
bool AreEscapeDigits(const UString& name, std::size_t at, std::size_t count) {
  if (at + count > name.size()) return false;
  for (std::size_t i = at; i < at + count; ++i)
    if (!IsEscapeDigit(name[i])) return false;
  return true;
}

// Whether the "%" at `at` would read as the start of an escape ("%2F",
// "%uD800"): only such a "%" is escaped itself. The units after it are
// checked as they stand in the user name, which gives the same answer as in
// the folder name, since every escape starts with "%", no digit.
bool StartsEscape(const UString& name, std::size_t at) {
  return AreEscapeDigits(name, at + 1, 2) ||
         (at + 1 < name.size() && name[at + 1] == u'u' && AreEscapeDigits(name, at + 2, 4));
}

// Appends "%" and the `digits` upper-case hexadecimal digits of `unit`.
void AppendEscaped(UString& out, char16_t unit, int digits) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  out += u'%';
  if (digits == 4) out += u'u';
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

UString UserFolderName(const UString& userName) {
  if (userName == u".") return u"%2E";
  if (userName == u"..") return u"%2E%2E";
  // The white space at the ends: [0, first) and [last, size).
  std::size_t first = 0;
  while (first < userName.size() && IsWhiteSpace(userName[first])) ++first;
  std::size_t last = userName.size();
  while (last > first && IsWhiteSpace(userName[last - 1])) --last;

  UString name;
  name.reserve(userName.size());
  for (std::size_t i = 0; i < userName.size(); ++i) {
    const char16_t unit = userName[i];
    const bool pairedHigh = IsHighSurrogate(unit) && i + 1 < userName.size() && IsLowSurrogate(userName[i + 1]);
    const bool pairedLow = IsLowSurrogate(unit) && i > 0 && IsHighSurrogate(userName[i - 1]);
    if ((IsHighSurrogate(unit) && !pairedHigh) || (IsLowSurrogate(unit) && !pairedLow))
      AppendEscaped(name, unit, 4);
    else if ((unit == u'%' && StartsEscape(userName, i)) || qelcore::utility::FileUtils::IsIllegalInFileName(unit) || i < first || i >= last)
      AppendEscaped(name, unit, 2);
    else
      name += unit;
  }
  return name;
}

qelcore::filesupport::Dir UserFolder(const qelcore::filesupport::Dir& parent, const UString& userName) {
  if (userName.empty()) return parent;
  return qelcore::filesupport::Dir(parent, UserFolderName(userName));
}

}  // namespace OZR::foundation
