#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>

namespace qelui::gtk {

// A GtkBox that counts the times GTK draws it. GTK draws a widget again only
// when it or something inside it changed, so the count of a window's outer
// box is the times the window's content was redrawn.
//
// Main thread, like every widget; the counter may be read from any thread and
// must outlive the box.
GtkWidget* NewCountedBox(GtkOrientation orientation, int spacing, std::atomic<std::uint64_t>* drawn);

}  // namespace qelui::gtk
