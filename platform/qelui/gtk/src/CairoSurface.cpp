/*
 * Draws filled rectangles and Pango text through a cairo context, which either belongs to an image
 * made here or is lent by the caller. image_ tells the two apart: the destructor frees image and
 * context in the first case and only restores the lent context's state in the second. Image and
 * WritePNG flush the drawing before the pixels are used.
 */
#include <qelui/gtk/CairoSurface.h>

#include <pango/pangocairo.h>

#include <qelcore/Error.h>

#include "TextLayout.h"

namespace qelui::gtk {
namespace {

void SetColor(cairo_t* context, const scribe::ColorRGBA& color) {
  cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
}

}  // namespace

CairoSurface::CairoSurface(const CairoSupplier& supplier, int width, int height, bool opaque)
    : width_(width), height_(height) {
  image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface, not a null pointer. It is destroyed here
  // because the destructor does not run when a constructor throws.
  if (const cairo_status_t status = cairo_surface_status(image_); status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image_);
    throw qelcore::Error("CairoSurface: cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                         " image: " + cairo_status_to_string(status));
  }
  context_ = cairo_create(image_);
  // A new ARGB image starts out fully transparent, so only an opaque one needs painting.
  if (opaque) {
    cairo_set_source_rgb(context_, 0, 0, 0);
    cairo_paint(context_);
  }
  font_ = text_layout::FontOf(supplier);
}

CairoSurface::CairoSurface(const CairoSupplier& supplier, cairo_t* context, int width, int height)
    : width_(width), height_(height), context_(context), font_(text_layout::FontOf(supplier)) {
  // This save pairs with the restore in the destructor, which takes the clip and colours set here
  // off the lent context again. Other saves made on it meanwhile must be balanced before this
  // surface is destroyed.
  cairo_save(context_);
  cairo_rectangle(context_, 0, 0, width, height);
  cairo_clip(context_);
}

CairoSurface::~CairoSurface() {
  pango_font_description_free(font_);
  if (image_) {
    cairo_destroy(context_);
    cairo_surface_destroy(image_);
  } else {
    cairo_restore(context_);
  }
}

void CairoSurface::Fill(const scribe::Rect& area, const scribe::ColorRGBA& color) {
  // Cairo accepts negative sizes and would fill a rectangle extending to the other side of the
  // corner, so these are dropped along with empty ones.
  if (area.width <= 0 || area.height <= 0) return;
  SetColor(context_, color);
  cairo_rectangle(context_, area.left, area.top, area.width, area.height);
  cairo_fill(context_);
}

void CairoSurface::DrawText(float x, float y, std::u16string_view text, const scribe::ColorRGBA& color) {
  if (text.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(context_);
  text_layout::Prepare(layout, font_, text);
  SetColor(context_, color);
  // Pango places the layout's top left corner at the current point, which is why y is the top of
  // the line and not its baseline.
  cairo_move_to(context_, x, y);
  pango_cairo_show_layout(context_, layout);
  g_object_unref(layout);
}

cairo_surface_t* CairoSurface::Image() {
  if (image_) cairo_surface_flush(image_);
  return image_;
}

void CairoSurface::WritePNG(const std::string& path) {
  if (!image_) throw qelcore::Error("CairoSurface: no image to write to " + path);
  cairo_surface_flush(image_);
  if (const cairo_status_t status = cairo_surface_write_to_png(image_, path.c_str()); status != CAIRO_STATUS_SUCCESS)
    throw qelcore::Error("CairoSurface: cannot write " + path + ": " + cairo_status_to_string(status));
}

}  // namespace qelui::gtk
