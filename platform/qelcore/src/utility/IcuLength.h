#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include <qelcore/utility/Unicode.h>

namespace qelcore::utility::internal {

// The length of a buffer as the 32-bit count that the ICU string functions take;
// throws EncodingError for a buffer longer than that count can express.
inline int32_t IcuLength(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw EncodingError("text too long for the Unicode library");
  return static_cast<int32_t>(length);
}

}  // namespace qelcore::utility::internal
