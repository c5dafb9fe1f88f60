/*
 * Fills numbered placeholders in UTF-16 text and lower-cases such text through ICU.
 */
#include <qelcore/utility/StringUtils.h>

#include <string>

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "utility/IcuLength.h"

namespace qelcore::utility {

UString ReplaceInString(const UString& format, std::span<const std::u16string_view> values) {
  if (values.size() > kMaxReplacementValues) values = values.first(kMaxReplacementValues);
  std::size_t valuesLength = 0;
  for (std::u16string_view value : values) valuesLength += value.size();
  UString result;
  // This is only an estimate: a value used twice may need more, and the string then grows as
  // usual.
  result.reserve(format.size() + valuesLength);

  std::size_t copiedUpTo = 0;
  // With the values "a" and "b", "x@1y@7" becomes "xby@7". A placeholder without a value is
  // skipped without moving copiedUpTo, so it is copied as plain text with the next stretch.
  for (std::size_t at = format.find(u'@'); at != UString::npos; at = format.find(u'@', at + 1)) {
    if (at + 1 == format.size()) break;
    const char16_t digit = format[at + 1];
    if (digit < u'0' || digit > u'9') continue;
    const std::size_t index = static_cast<std::size_t>(digit - u'0');
    if (index >= values.size()) continue;
    result.append(format, copiedUpTo, at - copiedUpTo);
    result.append(values[index]);
    copiedUpTo = at + 2;
    ++at;  // the digit is consumed; the search goes on after it
  }
  result.append(format, copiedUpTo, UString::npos);
  return result;
}

UString ToLowerCase(const UString& text) {
  UString result;
  if (text.empty()) return result;
  const int32_t sourceLength = internal::IcuLength(text.size());
  const UChar* source = reinterpret_cast<const UChar*>(text.data());
  // Most text keeps its length; the first pass only falls short for letters
  // that lower-case to more code units than they take.
  result.resize(text.size());
  for (;;) {
    // The status is reset on each pass because ICU functions return at once when handed a failure
    // code, which would make the retry fail too.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = u_strToLower(reinterpret_cast<UChar*>(result.data()), internal::IcuLength(result.size()),
                                        source, sourceLength, "", &status);
    // On overflow ICU still reports the full length needed, so the second pass has enough room.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.resize(static_cast<std::size_t>(needed));
      continue;
    }
    if (U_FAILURE(status)) throw EncodingError(std::string("lower-casing failed: ") + u_errorName(status));
    // The result may also be shorter than the buffer, so the unused tail is cut off.
    result.resize(static_cast<std::size_t>(needed));
    return result;
  }
}

}  // namespace qelcore::utility
