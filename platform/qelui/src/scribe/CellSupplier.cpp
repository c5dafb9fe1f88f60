#include <qelui/scribe/CellSupplier.h>

#include <qelui/scribe/CellSurface.h>
#include <qelui/scribe/CellWidth.h>

namespace qelui::scribe {

CellSupplier::CellSupplier() = default;

CellSupplier::~CellSupplier() = default;

std::unique_ptr<SurfaceInterface> CellSupplier::CreateSurface(int width, int height, bool opaque) {
  if (width <= 0 || height <= 0) return nullptr;
  return std::make_unique<CellSurface>(width, height, opaque);
}

TextExtent CellSupplier::MeasureText(std::u16string_view text) const {
  return TextExtent{static_cast<float>(CellWidth(text)), 1};
}

}  // namespace qelui::scribe
