#pragma once

#include <qelui/gtk/Export.h>
#include <qelui/scribe/Scribe.h>
#include <qelui/ui/OS_Window.h>

namespace qelui::gtk {

// Paints window's node tree on the scribe's surface of pixels: the theme's
// window background over the whole surface, then every visible node at its
// bounds, scale pixels to a layout unit. The title is the frame's business,
// not drawn here. UI thread (the tree's controls may change meanwhile from
// any thread; each is drawn as it is when reached).
QELUI_GTK_API void PaintWindow(const ui::OS_Window& window, scribe::Scribe& scribe, float scale);

}  // namespace qelui::gtk
