#pragma once

#include <qelui/Export.h>
#include <qelui/scribe/SupplierInterface.h>

namespace qelui::scribe {

// The draw supplier of character displays (the terminal and the headless
// presenter): it measures text in character cells, one line high, and makes
// CellSurfaces. Stateless, so safe from any thread.
class QELUI_API CellSupplier : public SupplierInterface {
 public:
  CellSupplier();
  ~CellSupplier() override;

  std::unique_ptr<SurfaceInterface> CreateSurface(int width, int height, bool opaque) override;
  TextExtent MeasureText(std::u16string_view text) const override;
};

}  // namespace qelui::scribe
