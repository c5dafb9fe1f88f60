#pragma once

#include <string>
#include <string_view>

#include <qelui/gtk/Export.h>
#include <qelui/scribe/SurfaceInterface.h>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoFontDescription PangoFontDescription;

namespace qelui::gtk {

class CairoSupplier;

// A surface of pixels drawn with cairo, text laid out with Pango in its
// supplier's font. It either owns an image (ARGB, made by
// CairoSupplier::CreateSurface or the first constructor) or draws through a
// cairo context it is lent (a window's, while the window paints), which must
// outlive it. DrawText's y is the top of the line. One thread at a time.
class QELUI_GTK_API CairoSurface : public scribe::SurfaceInterface {
 public:
  // An image of width x height pixels; opaque starts it black, else clear.
  // Throws qelcore::Error when cairo cannot make it.
  CairoSurface(const CairoSupplier& supplier, int width, int height, bool opaque);
  // Draws through context, clipped to width x height.
  CairoSurface(const CairoSupplier& supplier, cairo_t* context, int width, int height);
  ~CairoSurface() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Fill(const scribe::Rect& area, const scribe::ColorRGBA& color) override;
  void DrawText(float x, float y, std::u16string_view text, const scribe::ColorRGBA& color) override;

  // The image (null for a surface drawing through a lent context), drawing
  // flushed. Owned by the surface.
  cairo_surface_t* Image();
  // Writes the image as a PNG file; throws qelcore::Error naming the path and
  // cairo's reason on failure, or for a surface without an image.
  void WritePNG(const std::string& path);

 private:
  const int width_;
  const int height_;
  cairo_surface_t* image_ = nullptr;      // owned; null when drawing through a lent context
  cairo_t* context_ = nullptr;            // owned when image_ is set, lent otherwise
  PangoFontDescription* font_ = nullptr;  // owned
};

}  // namespace qelui::gtk
