/*
 * Draws a window into character cells and turns the cells into terminal escape sequences. Render
 * scales the bounds to cells, fills the background, draws the border and lets the window draw
 * itself; Encode then compares the surface with the previous one and rewrites only the rows that
 * differ. StatusLine is the separate path without cursor movement: it walks the node tree and
 * collects plain text.
 */
#include "ui/TerminalFrame.h"

#include <algorithm>
#include <cmath>

#include <qelcore/utility/Unicode.h>
#include <qelui/controls/UI_ProgressBar.h>
#include <qelui/controls/UI_StaticText.h>
#include <qelui/scribe/Scribe.h>
#include <qelui/ui/Theme.h>

namespace qelui::ui::terminal_frame {
namespace {

using scribe::CellSurface;
using scribe::ColorRGBA;

void DrawBorder(scribe::Scribe& scribe, const Theme& theme, const qelcore::UString& title, int width, int height) {
  // In the text's colour: the divider colour, meant for thin lines between
  // areas of a window, all but vanishes on the window's background as a
  // frame of whole character cells.
  const ColorRGBA& color = theme.GetColor(kColorWindowText);
  const ColorRGBA& text = theme.GetColor(kColorWindowText);
  const auto inner = static_cast<size_t>(width - 2);
  const std::u16string horizontal = u"+" + std::u16string(inner, u'-') + u"+";
  scribe.DrawText(0, 0, horizontal, color);
  scribe.DrawText(0, static_cast<float>(height - 1), horizontal, color);
  for (int row = 1; row < height - 1; ++row) {
    scribe.DrawText(0, static_cast<float>(row), u"|", color);
    scribe.DrawText(static_cast<float>(width - 1), static_cast<float>(row), u"|", color);
  }
  // The title gets width - 6 cells: two stay free at either end and a space goes on each side. At
  // width 73 that is 67, so the padded title ends at column 70 at the latest. Render keeps the
  // width at 8 or more.
  const qelcore::UString fitted = scribe.FitText(title, static_cast<float>(width - 6), scribe::TextTruncation::kEnd);
  if (!fitted.empty()) scribe.DrawText(2, 0, u" " + fitted + u" ", text);
}

// Rounds to the nearest step, so 0.5 gives 128; values outside 0 to 1 are clamped.
int Channel(float component) { return std::clamp(static_cast<int>(std::lround(component * 255)), 0, 255); }

// layer is 38 for the foreground and 48 for the background. A colour without alpha writes nothing,
// which leaves the terminal's default because AppendRow resets first.
void AppendColor(std::string& out, const ColorRGBA& color, int layer) {
  if (color.alpha <= 0) return;
  out += "\x1b[" + std::to_string(layer) + ";2;" + std::to_string(Channel(color.red)) + ";" +
         std::to_string(Channel(color.green)) + ";" + std::to_string(Channel(color.blue)) + "m";
}

// Both surfaces must have the same width; Encode checks that first.
bool SameRow(const CellSurface& a, const CellSurface& b, int row) {
  for (int column = 0; column < a.Width(); ++column) {
    if (!(a.At(column, row) == b.At(column, row))) return false;
  }
  return true;
}

void AppendRow(std::string& out, const CellSurface& surface, int row, bool colour) {
  out += "\r";
  const CellSurface::Cell* styled = nullptr;
  for (int column = 0; column < surface.Width(); ++column) {
    const CellSurface::Cell& cell = surface.At(column, row);
    if (cell.continuation) continue;
    // Colours are written only where they differ from those last written, which keeps the output
    // short.
    if (colour && (!styled || !(styled->foreground == cell.foreground) || !(styled->background == cell.background))) {
      out += "\x1b[0m";
      AppendColor(out, cell.foreground, 38);
      AppendColor(out, cell.background, 48);
      styled = &cell;
    }
    out += qelcore::utility::UTF16ToUTF8(cell.glyph);
  }
  // The reset comes before the clear to the end of the line, so that the cleared part does not
  // take on the last cell's background.
  out += "\x1b[0m\x1b[K";
}

}  // namespace

std::unique_ptr<CellSurface> Render(const OS_Window& window, scribe::CellSupplier& supplier, int maxColumns) {
  const Rect& bounds = window.GetBounds();
  float columnsPerUnit = 1 / kUnitsPerColumn;
  const int wanted = static_cast<int>(std::lround(bounds.width * columnsPerUnit)) + 2;
  const int width = std::max(std::min(wanted, maxColumns), 8);
  // A width of 494 wants 71 columns plus 2 for the border. If maxColumns is 40, the 38 inner
  // columns must carry all 494 units and the scale drops to about 0.077; the vertical scale stays.
  if (width < wanted && bounds.width > 0) columnsPerUnit = static_cast<float>(width - 2) / bounds.width;
  const int height = std::max(static_cast<int>(std::lround(bounds.height / kUnitsPerRow)), 1) + 2;

  auto surface = std::make_unique<CellSurface>(width, height, false);
  scribe::Scribe scribe(&supplier, surface.get());
  const auto theme = Theme::GetTheme(GetDefaultThemeName(), false);
  scribe.FillRect(scribe::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)},
                  theme->GetColor(kColorWindowBackground));
  DrawBorder(scribe, *theme, window.GetTitle(), width, height);
  const DrawContext context{scribe, *theme, columnsPerUnit, 1 / kUnitsPerRow, 1, 1};
  window.Draw(context);
  return surface;
}

std::string Encode(const CellSurface* previous, const CellSurface& next, bool colour) {
  const bool comparable = previous && previous->Width() == next.Width() && previous->Height() == next.Height();
  std::string out = "\x1b[" + std::to_string(next.Height()) + "A";
  for (int row = 0; row < next.Height(); ++row) {
    if (!comparable || !SameRow(*previous, next, row)) AppendRow(out, next, row, colour);
    // Unchanged rows get the line feed as well, since it moves the cursor to the next row.
    out += "\n";
  }
  out += "\r";
  return out;
}

namespace {

// An invisible node leaves out its whole subtree. Other kinds of node add no text but are still
// searched.
void AppendTexts(const UI_Node& node, std::string& line) {
  if (!node.IsVisible()) return;
  std::string text;
  if (const auto* staticText = dynamic_cast<const controls::UI_StaticText*>(&node)) {
    text = qelcore::utility::UTF16ToUTF8(staticText->GetValue()).c_str();
  } else if (const auto* bar = dynamic_cast<const controls::UI_ProgressBar*>(&node)) {
    text = std::to_string(bar->GetPercentage()) + "%";
  }
  if (!text.empty()) line += " " + text;
  for (const auto& child : node.GetChildren()) AppendTexts(*child, line);
}

}  // namespace

std::string Erase(int rows) {
  // A cursor-up count of 0 still moves one line on common terminals, so no rows must give no
  // output.
  if (rows <= 0) return {};
  return "\x1b[" + std::to_string(rows) + "A\r\x1b[J";
}

std::string StatusLine(const OS_Window& window) {
  std::string line = qelcore::utility::UTF16ToUTF8(window.GetTitle()).c_str();
  line += ":";
  for (const auto& child : window.GetChildren()) AppendTexts(*child, line);
  return line;
}

}  // namespace qelui::ui::terminal_frame
