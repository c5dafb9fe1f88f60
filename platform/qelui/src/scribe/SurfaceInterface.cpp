/*
 * Defines the destructors of SurfaceInterface and SupplierInterface out of line, both defaulted.
 */
#include <qelui/scribe/SupplierInterface.h>
#include <qelui/scribe/SurfaceInterface.h>

namespace qelui::scribe {

SurfaceInterface::~SurfaceInterface() = default;

SupplierInterface::~SupplierInterface() = default;

}  // namespace qelui::scribe
