/*
 * Centres a surface on its monitor through Xlib.
 */
#include "WindowPlacement.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace qelui::gtk::window_placement {

void CentreOnItsMonitor(GdkSurface* surface, int width, int height) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_surface_get_display(surface);
  // A build with X11 support may still run on another display, such as Wayland.
  if (!GDK_IS_X11_DISPLAY(display)) return;
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_surface_get_scale_factor(surface);
  // X counts device pixels, GDK logical ones: at scale 2, a width of 400 on a monitor 1000 wide at
  // 0 gives 300, sent as 600.
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface),
              scale * (area.x + (area.width - width) / 2), scale * (area.y + (area.height - height) / 2));
#else
  (void)surface;
  (void)width;
  (void)height;
#endif
}

}  // namespace qelui::gtk::window_placement
