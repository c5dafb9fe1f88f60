#pragma once

#include <cstdint>

namespace SPN {

// A 128-bit interface identifier, written {data1-data2-data3-data4[0..1]-data4[2..7]}.
// The back end hands out its optional interfaces by identifier (see
// ISpindle::QueryInterface).
struct InterfaceID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend constexpr bool operator==(const InterfaceID&, const InterfaceID&) = default;
};

// Results of the back end's operations: zero or above is success, below zero a
// failure.
using Result = std::int32_t;
inline constexpr Result kResultOK = 0;
// The object does not implement the interface asked for.
inline constexpr Result kResultNoInterface = -2;

constexpr bool Succeeded(Result result) { return result >= 0; }

}  // namespace SPN
