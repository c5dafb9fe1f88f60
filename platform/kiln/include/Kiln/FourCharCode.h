#pragma once

#include <cstdint>

namespace Kiln {

// A four-character code ("QHVC", "DOLB") as the 32-bit integer the encoder host
// compares: the first letter is the most significant byte.
using FourCharCode = std::uint32_t;

constexpr FourCharCode MakeFourCharCode(const char (&code)[5]) noexcept {
  return (static_cast<FourCharCode>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<FourCharCode>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<FourCharCode>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<FourCharCode>(static_cast<unsigned char>(code[3]));
}

}  // namespace Kiln
