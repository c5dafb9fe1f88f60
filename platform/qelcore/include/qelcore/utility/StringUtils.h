#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include <qelcore/Export.h>
#include <qelcore/UString.h>

namespace qelcore::utility {

// The number of numbered placeholders a format can hold: "@0" to "@9".
inline constexpr std::size_t kMaxReplacementValues = 10;

// Fills the placeholders of a format in one pass: "@0" becomes values[0], "@1"
// values[1], and so on up to "@9". A placeholder is "@" and one digit, so
// "@10" is "@1" followed by "0". A placeholder without a value, and an "@" not
// followed by a digit, stay as they stand. Inserted values are not scanned
// again, so a value holding "@1" is copied literally. Values beyond the tenth
// are ignored.
QELCORE_API UString ReplaceInString(const UString& format, std::span<const std::u16string_view> values);

// ReplaceInString(format, v0, v1, ...): the same with the values listed in the
// call; anything that converts to std::u16string_view (UString, u"..." text)
// can be given.
template <class... Values>
requires(sizeof...(Values) > 0 && (std::is_convertible_v<const Values&, std::u16string_view> && ...)) UString
    ReplaceInString(const UString& format, const Values&... values) {
  static_assert(sizeof...(Values) <= kMaxReplacementValues, "a format has the placeholders @0 to @9 only");
  const std::u16string_view views[] = {std::u16string_view(values)...};
  return ReplaceInString(format, std::span<const std::u16string_view>(views));
}

// Full Unicode lower-casing with the root locale's rules: a letter may map to
// several code units (U+0130 becomes "i" and a combining dot above), a final
// capital sigma becomes final small sigma, and supplementary-plane letters are
// mapped as pairs. Unpaired surrogates are copied unchanged. Throws
// EncodingError only for text longer than the case mapper can address.
QELCORE_API UString ToLowerCase(const UString& text);

}  // namespace qelcore::utility
