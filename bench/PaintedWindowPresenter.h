#pragma once

#include <cstdint>
#include <memory>

#include <qelui/gtk/CairoSupplier.h>
#include <qelui/gtk/GtkPresenter.h>
#include <qelui/ui/Presenter.h>

namespace ozr::bench {

// The desktop window painted whole, as the desktop presenter showed it before
// its windows were made of GTK's widgets: the floor of the window benchmarks.
// Each window becomes a top-level GTK window titled with its title, holding
// one drawing area of its bounds' size on which its node tree is painted with
// PaintWindow (a pixel to a layout unit). Invalidations are coalesced and a
// window is painted at most GtkPresenter::kMaxFramesPerSecond times a second.
// Nothing more: no input (clicks and keys do nothing, closing the window is
// refused), no placement, no modality.
//
// GTK is initialised, and served by the main thread's loop, by the
// GtkPresenter given, which the presenter holds for its whole life (that one
// shows nothing meanwhile). Main thread: made, Show, Hide, destroyed;
// Invalidate and FramesDrawn from any thread.
class PaintedWindowPresenter : public qelui::ui::Presenter {
 public:
  explicit PaintedWindowPresenter(std::shared_ptr<qelui::gtk::GtkPresenter> gtk);
  // Hides any window still shown.
  ~PaintedWindowPresenter() override;

  qelui::scribe::SupplierInterface* GetDrawSupplier() override { return &supplier_; }
  void Show(qelui::ui::OS_Window& window) override;
  void Hide(qelui::ui::OS_Window& window) noexcept override;
  void Invalidate(const qelui::ui::OS_Window& window) noexcept override;

  // The times a window was painted so far.
  std::uint64_t FramesDrawn() const;

 private:
  class Core;

  const std::shared_ptr<qelui::gtk::GtkPresenter> gtk_;
  qelui::gtk::CairoSupplier supplier_;
  std::shared_ptr<Core> core_;
};

}  // namespace ozr::bench
