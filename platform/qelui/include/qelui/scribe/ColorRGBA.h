#pragma once

namespace qelui::scribe {

// A colour: red, green, blue and alpha, each a 32-bit float from 0 to 1. Alpha 0
// is fully transparent (on a character terminal: "leave the terminal's own
// colour"), 1 fully opaque.
struct ColorRGBA {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 0;

  friend bool operator==(const ColorRGBA&, const ColorRGBA&) = default;
};

}  // namespace qelui::scribe
