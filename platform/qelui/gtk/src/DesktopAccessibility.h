#pragma once

#include <gdk/gdk.h>

namespace qelui::gtk {

// Prepares GTK's link to the desktop's accessibility bus, through which
// screen readers read windows, so that GTK either reaches the bus or stays
// off it without printing anything on the user's terminal:
// - GTK_A11Y or AT_SPI_BUS_ADDRESS set: the user's choice stands, nothing is
//   done;
// - a session bus on which the accessibility bus runs or can be started:
//   nothing is done (GTK finds it there);
// - else the accessibility bus announced on the display (the AT_SPI_BUS
//   property of an X11 root window), when it answers: GTK is pointed at it
//   through AT_SPI_BUS_ADDRESS, as it would otherwise reach it only after
//   warning about the session bus;
// - else no screen reader can listen: GTK_A11Y=none.
//
// Main thread, once a process (later calls do nothing), after GTK has opened
// display and before the first widget is made.
//
// Not guaranteed: setting a variable races with other threads reading the
// environment at that moment. A bus that goes away later is GTK's business.
void PrepareGtkAccessibility(GdkDisplay* display);

}  // namespace qelui::gtk
