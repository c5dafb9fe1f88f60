#pragma once

#include <cmath>

#include <qelui/ui/Theme.h>

#include "PixelColor.h"

namespace ozr::testing {

// The default theme's colour id, as a pixel shows it.
inline Color ThemeColor(qelui::ui::ColorID id) {
  const auto& color = qelui::ui::Theme::GetTheme(qelui::ui::GetDefaultThemeName(), false)->GetColor(id);
  return {static_cast<int>(std::lround(color.red * 255)), static_cast<int>(std::lround(color.green * 255)),
          static_cast<int>(std::lround(color.blue * 255))};
}

}  // namespace ozr::testing
