#pragma once

#include <string_view>

#include <pango/pangocairo.h>

#include <qelui/scribe/Geometry.h>

namespace qelui::gtk {
class CairoSupplier;
}

namespace qelui::gtk::text_layout {

// The supplier's font, for measuring and drawing alike; the caller frees it
// (pango_font_description_free).
PangoFontDescription* FontOf(const CairoSupplier& supplier);

// Sets the one-line text of layout in font. Metrics are not hinted, so a text
// measures the same on an image, in a window and where it was measured.
void Prepare(PangoLayout* layout, const PangoFontDescription* font, std::u16string_view text);

// The logical extent of layout's line, in pixels.
scribe::TextExtent Extent(PangoLayout* layout);

}  // namespace qelui::gtk::text_layout
