/*
 * Converts between UTF-8 and UTF-16 with ICU and widens ASCII byte by byte. Both conversions size
 * the result for the worst case, convert in one pass, have CheckStatus turn problems into
 * EncodingError and then trim to the length written. ICU puts U+FFFD in place of each ill-formed
 * sequence and counts it; the policy decides whether that count is an error.
 */
#include <qelcore/utility/Unicode.h>

#include <string>

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "utility/IcuLength.h"

namespace qelcore::utility {
namespace {

constexpr UChar32 kReplacementCharacter = 0xFFFD;

// An ICU failure throws under either policy, while substitutions throw only under kThrow. ICU's
// warnings do not count as failures for U_FAILURE.
void CheckStatus(UErrorCode status, int32_t substitutions, IllFormed policy, const char* what) {
  if (U_FAILURE(status)) throw EncodingError(std::string(what) + ": " + u_errorName(status));
  if (substitutions > 0 && policy == IllFormed::kThrow)
    throw EncodingError(std::string(what) + ": ill-formed input (" + std::to_string(substitutions) +
                        " bad sequence(s))");
}

}  // namespace

EncodingError::~EncodingError() = default;

UString UTF8ToUTF16(std::string_view utf8, IllFormed policy) {
  UString result;
  if (utf8.empty()) return result;
  const int32_t inputLength = internal::IcuLength(utf8.size());
  // UTF-16 never needs more code units than UTF-8 has bytes.
  result.resize(utf8.size());
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  int32_t substitutions = 0;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(result.data()), inputLength, &written, utf8.data(), inputLength,
                       kReplacementCharacter, &substitutions, &status);
  // "abc" fills its buffer of three units exactly, leaving ICU no room for a NUL, which it reports
  // as a warning. The string keeps its own terminator, so the result is complete.
  if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  CheckStatus(status, substitutions, policy, "UTF-8 to UTF-16 conversion");
  result.resize(static_cast<std::size_t>(written));
  return result;
}

UTF8String UTF16ToUTF8(std::u16string_view utf16, IllFormed policy) {
  UTF8String result;
  if (utf16.empty()) return result;
  const int32_t inputLength = internal::IcuLength(utf16.size());
  // At most three bytes per code unit (a surrogate pair gives four for two).
  result.resize(utf16.size() * 3);
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  int32_t substitutions = 0;
  // The tripled size must fit ICU's 32-bit count as well, so more than 715827882 input units throw
  // EncodingError even though inputLength itself was accepted.
  u_strToUTF8WithSub(result.data(), internal::IcuLength(result.size()), &written,
                     reinterpret_cast<const UChar*>(utf16.data()), inputLength, kReplacementCharacter, &substitutions,
                     &status);
  // Text made up of three-byte characters fills the buffer exactly: one unit of U+20AC gives three
  // bytes.
  if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  CheckStatus(status, substitutions, policy, "UTF-16 to UTF-8 conversion");
  result.resize(static_cast<std::size_t>(written));
  return result;
}

UString AsciiToUTF16(const char* text, std::size_t length) {
  UString result(length, u'\0');
  // Nothing checks that the bytes are ASCII: 0xE9 becomes U+00E9, and the cast to unsigned char
  // prevents sign extension.
  for (std::size_t i = 0; i < length; ++i) result[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return result;
}

UString AsciiToUTF16(std::string_view text) { return AsciiToUTF16(text.data(), text.size()); }

}  // namespace qelcore::utility
