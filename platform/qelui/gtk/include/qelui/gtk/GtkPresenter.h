#pragma once

#include <cstdint>
#include <memory>

#include <qelui/gtk/CairoSupplier.h>
#include <qelui/gtk/Export.h>
#include <qelui/ui/Presenter.h>

namespace qelui::gtk {

// Shows windows as desktop windows made of GTK 4's own widgets: each window
// becomes a top-level window titled with its title, its controls the widgets
// a desktop user knows (a label, a progress bar, push buttons: see
// NodeWidgets.h for the whole mapping), arranged in the rows its layout reads
// as, with the toolkit's sizes and spacing, and drawn in the theme GTK is
// given (light or dark, GTK_THEME, the desktop's settings). The window is as
// wide as the layout (kPixelsPerUnit pixels to a layout unit; GTK scales on
// dense displays), as tall as its widgets need. A dialog is modal over its
// parent when the parent is shown here (the window manager puts it over the
// parent), and resizable only when it says so; a window without a parent is
// centred on its monitor where the window system lets a program place windows
// (X11; on Wayland the compositor places it).
//
// Screen readers read the window through the desktop's accessibility bus:
// each widget has its role and name, the bar its value; they follow the
// controls as they change. The application is named by GLib's program name,
// the program file's name when the host set none.
//
// Keyboard: a dialog opens with its cancel button focused; Tab moves between
// the buttons; Space or Return clicks the focused button, and nothing else
// (the window has no default button, so a Return never cancels by accident).
// Esc and closing the window (its close button, or the window manager's
// close) are cancel requests (OS_Window::OnCancelRequest). Each input becomes
// a task of the main thread's loop, run in order with the work posted there.
//
// GTK runs on the main thread only: the presenter is made, used (Show, Hide)
// and destroyed there, after the main thread's loop is registered, and that
// loop serves GTK's main context while it waits (no thread of GTK's own).
// Invalidate may come from any thread; invalidations are coalesced and a
// window's widgets are brought up to date from its controls at most
// kMaxFramesPerSecond times a second, however fast the controls change. Hide
// removes the window at once.
//
// Where no screen reader can listen (no session bus, or none that runs the
// accessibility bus, and none announced on the display), the first presenter
// of the process sets GTK_A11Y=none before its first window, unless
// GTK_A11Y or AT_SPI_BUS_ADDRESS is set, so that GTK does not warn on the
// user's terminal about the missing bus; an accessibility bus announced only
// on the display is named to GTK through AT_SPI_BUS_ADDRESS.
//
// Not guaranteed: setting those variables races with other threads reading
// the environment at that moment; make the first presenter before starting
// them. Widgets follow what their controls show (texts, progress, the
// visible and enabled switches), not changes to the tree after Show (controls
// added or removed, a button's text, tool tips). A control painted for want
// of a widget keeps the toolkit's own colours, not the desktop's theme.
// The archived font sizes give way to the theme's fonts.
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

  // The times GTK drew the content of a window shown here, so far.
  std::uint64_t FramesDrawn() const;

 private:
  class Core;
  class Service;

  CairoSupplier supplier_;
  std::shared_ptr<Service> service_;
  std::shared_ptr<Core> core_;
};

}  // namespace qelui::gtk
