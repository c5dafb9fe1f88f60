/*
 * Creates image surfaces and measures text in the supplier's font. Measuring uses the same
 * text_layout helpers as CairoSurface's drawing, so a change to how text is prepared there affects
 * both.
 */
#include <qelui/gtk/CairoSupplier.h>

#include <pango/pangocairo.h>

#include <qelui/gtk/CairoSurface.h>

#include "TextLayout.h"

namespace qelui::gtk {

CairoSupplier::CairoSupplier(std::string fontFamily, double fontPixels)
    : fontFamily_(std::move(fontFamily)), fontPixels_(fontPixels) {}

CairoSupplier::~CairoSupplier() = default;

std::unique_ptr<scribe::SurfaceInterface> CairoSupplier::CreateSurface(int width, int height, bool opaque) {
  if (width <= 0 || height <= 0) return nullptr;
  // The CairoSurface constructor throws when cairo cannot make the image; callers of this method
  // get null instead.
  try {
    return std::make_unique<CairoSurface>(*this, width, height, opaque);
  } catch (const std::exception&) {
    return nullptr;
  }
}

scribe::TextExtent CairoSupplier::MeasureText(std::u16string_view text) const {
  // The default font map is the calling thread's own.
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = text_layout::FontOf(*this);
  text_layout::Prepare(layout, font, text);
  const scribe::TextExtent extent = text_layout::Extent(layout);
  // The extent is held by value, so the layout objects can go before it is returned. The font
  // description is not a GObject and needs its own free function.
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
  return extent;
}

}  // namespace qelui::gtk
