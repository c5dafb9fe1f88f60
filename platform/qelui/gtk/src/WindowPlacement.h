#pragma once

#include <gdk/gdk.h>

namespace qelui::gtk::window_placement {

// Moves the top-level surface, width x height (logical pixels), to the centre
// of the monitor it is on, where the window system lets a program place its
// windows (X11); elsewhere the compositor places windows and this does
// nothing. Main thread.
void CentreOnItsMonitor(GdkSurface* surface, int width, int height);

}  // namespace qelui::gtk::window_placement
