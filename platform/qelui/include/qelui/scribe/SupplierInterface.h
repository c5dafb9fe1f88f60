#pragma once

#include <memory>
#include <string_view>

#include <qelui/Export.h>
#include <qelui/scribe/Geometry.h>
#include <qelui/scribe/SurfaceInterface.h>

namespace qelui::scribe {

// The drawing back end of a display: it makes surfaces and measures text, in
// units of its own (a character terminal counts in cells). A window reaches
// its supplier through OS_Window::UI_GetDrawSupplier; the presenter that owns
// a supplier keeps it alive for as long as the presenter lives. Measuring is
// safe from any thread; surfaces are used by one thread at a time.
class QELUI_API SupplierInterface {
 public:
  virtual ~SupplierInterface();

  // A new surface of width x height units, owned by the caller, or null when
  // the supplier cannot make one now. An opaque surface starts filled with
  // opaque black; one that is not starts transparent.
  virtual std::unique_ptr<SurfaceInterface> CreateSurface(int width, int height, bool opaque) = 0;

  // The extent of text drawn on one line.
  virtual TextExtent MeasureText(std::u16string_view text) const = 0;

 protected:
  SupplierInterface() = default;
  SupplierInterface(const SupplierInterface&) = delete;
  SupplierInterface& operator=(const SupplierInterface&) = delete;
};

}  // namespace qelui::scribe
