#pragma once

#include <cstdlib>

namespace ozr::testing {

// A pixel's colour, each part 0..255.
struct Color {
  int red, green, blue;
  // Within 2 in each part, as rounding and blending leave a painted colour.
  bool Near(const Color& other) const {
    return std::abs(red - other.red) <= 2 && std::abs(green - other.green) <= 2 && std::abs(blue - other.blue) <= 2;
  }
};

}  // namespace ozr::testing
