/*
 * Lays out text with Pango: the supplier's family and pixel size make a font, Prepare puts that
 * font and the text on a layout, and Extent then reads its size.
 */
#include "TextLayout.h"

#include <qelcore/utility/Unicode.h>
#include <qelui/gtk/CairoSupplier.h>

namespace qelui::gtk::text_layout {

PangoFontDescription* FontOf(const CairoSupplier& supplier) {
  PangoFontDescription* font = pango_font_description_from_string(supplier.FontFamily().c_str());
  // An absolute size is in device units times PANGO_SCALE (1024), so 12 pixels become 12288
  // whatever the screen's resolution.
  pango_font_description_set_absolute_size(font, supplier.FontPixels() * PANGO_SCALE);
  return font;
}

void Prepare(PangoLayout* layout, const PangoFontDescription* font, std::u16string_view text) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  PangoContext* context = pango_layout_get_context(layout);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // A layout caches its lines and must be told when its context has changed.
  pango_layout_context_changed(layout);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  const auto utf8 = qelcore::utility::UTF16ToUTF8(text);
  // Pango takes the length in bytes, not characters.
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
}

scribe::TextExtent Extent(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return scribe::TextExtent{static_cast<float>(logical.width) / PANGO_SCALE,
                            static_cast<float>(logical.height) / PANGO_SCALE};
}

}  // namespace qelui::gtk::text_layout
