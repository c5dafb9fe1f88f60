/*
 * Paints a window or a single node in pixels: PaintWindow first covers the whole surface with the
 * theme's background, then PaintNode draws the tree over it.
 */
#include <qelui/gtk/WindowPainter.h>

#include <qelui/ui/DrawContext.h>
#include <qelui/ui/Theme.h>

namespace qelui::gtk {

void PaintWindow(const ui::OS_Window& window, scribe::Scribe& scribe, float scale) {
  const auto theme = ui::Theme::GetTheme(ui::GetDefaultThemeName(), false);
  const scribe::SurfaceInterface& surface = *scribe.GetSurface();
  scribe.FillRect(scribe::Rect{0, 0, static_cast<float>(surface.Width()), static_cast<float>(surface.Height())},
                  theme->GetColor(ui::kColorWindowBackground));
  // The window's own bounds place its content at the surface's corner.
  PaintNode(window, scribe, scale);
}

void PaintNode(const ui::UI_Node& node, scribe::Scribe& scribe, float scale) {
  const auto theme = ui::Theme::GetTheme(ui::GetDefaultThemeName(), false);
  const ui::Rect& bounds = node.GetBounds();
  // The negated origin cancels the node's own offset: with left 10 and scale 2 it is -20, so the
  // node lands at 0.
  const ui::DrawContext context{scribe, *theme, scale, scale, -bounds.left * scale, -bounds.top * scale, false};
  node.Draw(context);
}

}  // namespace qelui::gtk
