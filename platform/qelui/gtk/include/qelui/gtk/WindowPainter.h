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

// Paints node alone (with its children) with its top left corner at the
// surface's, over what the surface holds: a control shown among a desktop's
// own widgets. UI thread, as PaintWindow.
QELUI_GTK_API void PaintNode(const ui::UI_Node& node, scribe::Scribe& scribe, float scale);

}  // namespace qelui::gtk
