#pragma once

#include <string_view>

#include <qelcore/UString.h>
#include <qelui/Export.h>
#include <qelui/scribe/ColorRGBA.h>
#include <qelui/scribe/Geometry.h>
#include <qelui/scribe/SupplierInterface.h>
#include <qelui/scribe/SurfaceInterface.h>
#include <qelui/scribe/TextTruncation.h>

namespace qelui::scribe {

// Draws on one surface and measures text with one supplier, for code that
// draws or lays out text. It holds, in order, the supplier and the surface and
// owns neither: both must outlive it, and destroying the Scribe leaves them
// alone. One thread at a time.
class QELUI_API Scribe {
 public:
  Scribe(SupplierInterface* supplier, SurfaceInterface* surface);
  ~Scribe();
  Scribe(const Scribe&) = delete;
  Scribe& operator=(const Scribe&) = delete;

  SupplierInterface* GetSupplier() const { return supplier_; }
  SurfaceInterface* GetSurface() const { return surface_; }

  TextExtent MeasureText(std::u16string_view text) const;

  // text shortened as truncation says so that it measures at most width; text
  // that fits comes back unchanged. The ellipsis is U+2026.
  qelcore::UString FitText(std::u16string_view text, float width, TextTruncation truncation) const;

  void FillRect(const Rect& area, const ColorRGBA& color);
  void DrawText(float x, float y, std::u16string_view text, const ColorRGBA& color);

 private:
  SupplierInterface* const supplier_;
  SurfaceInterface* const surface_;
};

}  // namespace qelui::scribe
