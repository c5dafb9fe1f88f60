#pragma once

#include <cmath>
#include <cstdlib>

#include <qelui/ui/Theme.h>

namespace ozr::testing {

// A pixel's colour, each part 0..255.
struct Color {
  int red, green, blue;
  // Within 2 in each part, as rounding and blending leave a painted colour.
  bool Near(const Color& other) const {
    return std::abs(red - other.red) <= 2 && std::abs(green - other.green) <= 2 && std::abs(blue - other.blue) <= 2;
  }
};

// The default theme's colour id, as a pixel shows it.
inline Color ThemeColor(qelui::ui::ColorID id) {
  const auto& color = qelui::ui::Theme::GetTheme(qelui::ui::GetDefaultThemeName(), false)->GetColor(id);
  return {static_cast<int>(std::lround(color.red * 255)), static_cast<int>(std::lround(color.green * 255)),
          static_cast<int>(std::lround(color.blue * 255))};
}

}  // namespace ozr::testing
