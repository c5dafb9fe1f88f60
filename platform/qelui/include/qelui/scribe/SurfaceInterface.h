#pragma once

#include <string_view>

#include <qelui/Export.h>
#include <qelui/scribe/ColorRGBA.h>
#include <qelui/scribe/Geometry.h>

namespace qelui::scribe {

// Something that can be drawn on: a fixed-size area in the units of the
// supplier that made it. Coordinates outside the area are clipped. Owned by
// whoever asked the supplier for it; one thread at a time (normally the UI
// thread).
class QELUI_API SurfaceInterface {
 public:
  virtual ~SurfaceInterface();

  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Fills area with color (area is clipped to the surface).
  virtual void Fill(const Rect& area, const ColorRGBA& color) = 0;
  // Draws text on one line from (x, y), in color, over the current background.
  virtual void DrawText(float x, float y, std::u16string_view text, const ColorRGBA& color) = 0;

 protected:
  SurfaceInterface() = default;
  SurfaceInterface(const SurfaceInterface&) = delete;
  SurfaceInterface& operator=(const SurfaceInterface&) = delete;
};

}  // namespace qelui::scribe
