#pragma once

#include <qelui/Export.h>
#include <qelui/scribe/Geometry.h>
#include <qelui/scribe/Scribe.h>

namespace qelui::ui {

class Theme;

// What a node needs to draw itself: the scribe to draw with, the theme to take
// colours from, and the mapping from the layout's float units to the units of
// the surface (columns and rows on a character display). origin is where the
// parent's top left corner lies on the surface. characterCells tells a
// character display (controls draw as text: "[####----]") from one of pixels
// (controls draw as filled shapes).
struct QELUI_API DrawContext {
  scribe::Scribe& scribe;
  const Theme& theme;
  float surfaceUnitsPerColumn = 1;  // surface units per layout unit, across
  float surfaceUnitsPerRow = 1;     // surface units per layout unit, down
  float originX = 0;
  float originY = 0;
  bool characterCells = true;

  // bounds (relative to the parent) on the surface, snapped to whole units.
  scribe::Rect ToSurface(const scribe::Rect& bounds) const;
  // The context for the children of a node with these bounds.
  DrawContext Inside(const scribe::Rect& bounds) const;
};

}  // namespace qelui::ui
