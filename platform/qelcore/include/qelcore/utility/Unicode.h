#pragma once

#include <cstddef>
#include <string_view>

#include <qelcore/Error.h>
#include <qelcore/Export.h>
#include <qelcore/UString.h>

namespace qelcore::utility {

// Raised by the strict conversions when the input is not well-formed.
class QELCORE_API EncodingError : public Error {
 public:
  using Error::Error;
  ~EncodingError() override;
};

// How a conversion treats ill-formed input (invalid UTF-8 sequences, unpaired
// surrogates): kReplace substitutes U+FFFD for each bad sequence, kThrow
// raises EncodingError naming the offset of the first one.
enum class IllFormed { kReplace, kThrow };

QELCORE_API UString UTF8ToUTF16(std::string_view utf8, IllFormed policy = IllFormed::kReplace);
QELCORE_API UTF8String UTF16ToUTF8(std::u16string_view utf16, IllFormed policy = IllFormed::kReplace);

// Widens 7-bit ASCII text one byte to one code unit; bytes above 0x7F are
// widened the same way (Latin-1), so the call never fails.
QELCORE_API UString AsciiToUTF16(const char* text, std::size_t length);
QELCORE_API UString AsciiToUTF16(std::string_view text);

}  // namespace qelcore::utility
