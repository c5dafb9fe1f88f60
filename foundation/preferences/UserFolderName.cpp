#include "UserFolderName.h"

#include <sodium.h>

#include <array>
#include <cstddef>
#include <string_view>

#include <qelcore/utility/FileNameCharacters.h>
#include <qelcore/utility/Unicode.h>

namespace OZR::foundation {

bool IsUserNameWhiteSpace(char16_t unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); }

namespace {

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

// The names of the files and folders of the system preferences folder, and
// the starts of the names that are made from its two files' names. Their
// owners: kPrefsFileName (Preferences.cpp), AccountsFile (Accounts.cpp),
// GetPresetsSubFolderName, the template folders (folders/Folders.cpp), the
// lock file (PreferencesFileLock.h), the unreadable copies
// (UnreadableFileCopies.h) and the temporaries of
// qelcore::filesupport::ReplaceFileContents.
constexpr std::u16string_view kSystemFolderEntries[] = {u"OZRPrefs.xml", u"OZRVQprefs", u"Presets", u"Export Templates",
                                                        u"Preservation Rules"};
constexpr std::u16string_view kSystemFolderEntryStarts[] = {u"OZRPrefs.xml.", u"OZRVQprefs.", u".OZRPrefs.xml.",
                                                            u".OZRVQprefs."};

// What stands between the readable start and the hash of a shortened name.
constexpr std::u16string_view kHashMark = u"%23";
constexpr std::size_t kHashBytes = crypto_generichash_BYTES;
constexpr std::size_t kHashDigits = 2 * kHashBytes;
// The bytes left for the readable start of a shortened name.
constexpr std::size_t kReadableStartBytes = kMaxUserFolderNameBytes - kHashMark.size() - kHashDigits;

bool IsSystemFolderEntry(std::u16string_view name) {
  for (const std::u16string_view entry : kSystemFolderEntries)
    if (name == entry) return true;
  for (const std::u16string_view start : kSystemFolderEntryStarts)
    if (name.starts_with(start)) return true;
  return false;
}

// The units of the piece of an escaped name that starts at `at` and may not
// be cut: an escape, a surrogate pair or one unit. In an escaped name every
// "%" that reads as the start of an escape is one.
std::size_t PieceSize(const UString& name, std::size_t at) {
  if (name[at] == u'%' && StartsEscape(name, at)) return name[at + 1] == u'u' ? 6 : 3;
  if (IsHighSurrogate(name[at]) && at + 1 < name.size() && IsLowSurrogate(name[at + 1])) return 2;
  return 1;
}

// The bytes of the UTF-8 form of `size` units from `at`, which hold no
// broken surrogate pair.
std::size_t UTF8Bytes(const UString& name, std::size_t at, std::size_t size) {
  std::size_t bytes = 0;
  for (std::size_t i = at; i < at + size; ++i) {
    const char16_t unit = name[i];
    bytes += unit < 0x80 ? 1 : unit < 0x800 || IsHighSurrogate(unit) || IsLowSurrogate(unit) ? 2 : 3;
  }
  return bytes;
}

// `name` cut to its readable start, followed by kHashMark and the hash of the
// whole of it (step 3 of the rule).
UString ShortenedName(const UString& name) {
  std::size_t end = 0;
  std::size_t bytes = 0;
  while (end < name.size()) {
    const std::size_t size = PieceSize(name, end);
    const std::size_t pieceBytes = UTF8Bytes(name, end, size);
    if (bytes + pieceBytes > kReadableStartBytes) break;
    bytes += pieceBytes;
    end += size;
  }
  const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(name);
  // The library asks to be initialised before any call (once; later calls
  // return at once). Unkeyed and of this size, the hash cannot fail.
  static const int initialised = sodium_init();
  (void)initialised;
  std::array<unsigned char, kHashBytes> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(),
                     nullptr, 0);
  std::array<char, kHashDigits + 1> digits{};
  sodium_bin2hex(digits.data(), digits.size(), hash.data(), hash.size());
  UString shortened = name.substr(0, end);
  shortened += kHashMark;
  shortened += qelcore::utility::AsciiToUTF16(std::string_view(digits.data(), kHashDigits));
  return shortened;
}

// The longest piece that the readable start does not cut in two: an escape
// of a broken surrogate ("%uD800"); a character takes at most 4 bytes.
constexpr std::size_t kLongestPieceBytes = 6;

// Whether `name` has the form of a result of step 3 of the rule: a readable
// start of at least the bytes that the longest start within
// kReadableStartBytes keeps, then the hash mark and the digits.
bool IsShortenedName(const UString& name) {
  if (name.size() < kHashMark.size() + kHashDigits) return false;
  const std::size_t startSize = name.size() - kHashMark.size() - kHashDigits;
  if (UTF8Bytes(name, 0, startSize) + kLongestPieceBytes <= kReadableStartBytes) return false;
  const std::u16string_view tail = std::u16string_view(name).substr(name.size() - kHashMark.size() - kHashDigits);
  if (!tail.starts_with(kHashMark)) return false;
  for (const char16_t digit : tail.substr(kHashMark.size()))
    if (!((digit >= u'0' && digit <= u'9') || (digit >= u'a' && digit <= u'f'))) return false;
  return true;
}

// Each escape of `folderName` read back as the unit it stands for.
UString Unescaped(const UString& folderName) {
  UString name;
  for (std::size_t i = 0; i < folderName.size();) {
    const std::size_t size = PieceSize(folderName, i);
    if (folderName[i] == u'%' && size > 2) {
      const std::size_t first = size == 6 ? i + 2 : i + 1;
      char16_t unit = 0;
      for (std::size_t d = first; d < i + size; ++d) {
        const char16_t digit = folderName[d];
        unit = static_cast<char16_t>(unit * 16 + (digit <= u'9' ? digit - u'0' : digit - u'A' + 10));
      }
      name += unit;
    } else {
      name.append(folderName, i, size);
    }
    i += size;
  }
  return name;
}

// Step 1 of the rule.
UString EscapedName(const UString& userName) {
  if (userName == u".") return u"%2E";
  if (userName == u"..") return u"%2E%2E";
  // The white space at the ends: [0, first) and [last, size).
  std::size_t first = 0;
  while (first < userName.size() && IsUserNameWhiteSpace(userName[first])) ++first;
  std::size_t last = userName.size();
  while (last > first && IsUserNameWhiteSpace(userName[last - 1])) --last;

  UString name;
  name.reserve(userName.size());
  for (std::size_t i = 0; i < userName.size(); ++i) {
    const char16_t unit = userName[i];
    const bool pairedHigh = IsHighSurrogate(unit) && i + 1 < userName.size() && IsLowSurrogate(userName[i + 1]);
    const bool pairedLow = IsLowSurrogate(unit) && i > 0 && IsHighSurrogate(userName[i - 1]);
    if ((IsHighSurrogate(unit) && !pairedHigh) || (IsLowSurrogate(unit) && !pairedLow))
      AppendEscaped(name, unit, 4);
    else if ((unit == u'%' && StartsEscape(userName, i)) || qelcore::utility::IsIllegalInFileName(unit) || i < first ||
             i >= last)
      AppendEscaped(name, unit, 2);
    else
      name += unit;
  }
  return name;
}

}  // namespace

UString UserFolderName(const UString& userName) {
  UString name = EscapedName(userName);
  if (IsSystemFolderEntry(name)) {
    // Every such name starts with a character that step 1 left as it is, so
    // its escape tells the result from every result of step 1.
    UString escaped;
    AppendEscaped(escaped, name[0], 2);
    name.replace(0, 1, escaped);
  }
  if (UTF8Bytes(name, 0, name.size()) > kMaxUserFolderNameBytes) name = ShortenedName(name);
  return name;
}

bool IsClaimedFolderName(const UString& folderName) {
  if (IsSystemFolderEntry(folderName) || IsShortenedName(folderName)) return true;
  const UString userName = Unescaped(folderName);
  return !userName.empty() && UserFolderName(userName) == folderName;
}

qelcore::filesupport::Dir UserFolder(const qelcore::filesupport::Dir& parent, const UString& userName) {
  if (userName.empty()) return parent;
  return qelcore::filesupport::Dir(parent, UserFolderName(userName));
}

}  // namespace OZR::foundation
