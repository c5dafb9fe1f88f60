#pragma once

#include <cstdint>
#include <memory>

#include <qelui/gtk/CairoSupplier.h>
#include <qelui/gtk/Export.h>
#include <qelui/ui/Presenter.h>

namespace qelui::gtk {

// Shows windows as desktop windows through GTK 4: each window becomes a
// top-level window titled with its title, sized from its bounds
// (kPixelsPerUnit pixels to a layout unit; GTK scales on dense displays), its
// node tree painted with cairo and Pango (PaintWindow). A dialog is modal
// over its parent when the parent is shown here (the window manager puts it
// over the parent), and resizable only when it says so; a window without a
// parent is centred on its monitor where the window system lets a program
// place windows (X11; on Wayland the compositor places it).
//
// Input: a primary-button click (press and release on the same button) on a
// button node clicks it; Esc and closing the window (its close button, or the
// window manager's close) are cancel requests (OS_Window::OnCancelRequest).
// The dialog has no default button, so Return does not cancel by accident;
// the window takes the keyboard focus when shown. Each input becomes a task
// of the main thread's loop, run in order with the work posted there.
//
// GTK runs on the main thread only: the presenter is made, used (Show, Hide)
// and destroyed there, after the main thread's loop is registered, and that
// loop serves GTK's main context while it waits (no thread of GTK's own).
// Invalidate may come from any thread; invalidations are coalesced and a
// window is painted at most kMaxFramesPerSecond times a second, however fast
// its controls change. Hide removes the window at once.
class QELUI_GTK_API GtkPresenter : public ui::Presenter {
 public:
  static constexpr int kMaxFramesPerSecond = 30;
  static constexpr float kPixelsPerUnit = 1;

  // Opens the default display (DISPLAY or WAYLAND_DISPLAY) and has the main
  // thread's loop serve GTK. Throws qelcore::Error off the main thread,
  // without its loop, or when GTK cannot open a display.
  GtkPresenter();
  // Main thread: hides any window still shown and stops serving GTK.
  ~GtkPresenter() override;

  scribe::SupplierInterface* GetDrawSupplier() override { return &supplier_; }
  void Show(ui::OS_Window& window) override;
  void Hide(ui::OS_Window& window) noexcept override;
  void Invalidate(const ui::OS_Window& window) noexcept override;

  // The times a window was painted so far.
  std::uint64_t FramesDrawn() const;

 private:
  class Core;
  class Service;

  CairoSupplier supplier_;
  std::shared_ptr<Service> service_;
  std::shared_ptr<Core> core_;
};

}  // namespace qelui::gtk
