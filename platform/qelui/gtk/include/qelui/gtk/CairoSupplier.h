#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <qelui/gtk/Export.h>
#include <qelui/scribe/SupplierInterface.h>

namespace qelui::gtk {

// The draw supplier of pixel displays: it measures text with Pango in one font
// (a family and a size in pixels) and makes CairoSurfaces, in pixels. It needs
// no display, so it also draws into images. Measuring is safe from any thread
// (each call lays the text out on its own).
class QELUI_GTK_API CairoSupplier : public scribe::SupplierInterface {
 public:
  static constexpr std::string_view kDefaultFontFamily = "Sans";
  static constexpr double kDefaultFontPixels = 12;

  explicit CairoSupplier(std::string fontFamily = std::string(kDefaultFontFamily),
                         double fontPixels = kDefaultFontPixels);
  ~CairoSupplier() override;

  // An image surface of width x height pixels (null when either is not
  // positive or cairo cannot make it).
  std::unique_ptr<scribe::SurfaceInterface> CreateSurface(int width, int height, bool opaque) override;
  scribe::TextExtent MeasureText(std::u16string_view text) const override;

  const std::string& FontFamily() const { return fontFamily_; }
  double FontPixels() const { return fontPixels_; }

 private:
  const std::string fontFamily_;
  const double fontPixels_;
};

}  // namespace qelui::gtk
