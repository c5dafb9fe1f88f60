#pragma once

#include <memory>
#include <string>

#include <qelui/scribe/CellSupplier.h>
#include <qelui/scribe/CellSurface.h>
#include <qelui/ui/OS_Window.h>

namespace qelui::ui::terminal_frame {

// The layout's float units per character cell, across and down: a 494 x 117
// dialog becomes 71 x 7 cells inside its frame.
inline constexpr float kUnitsPerColumn = 7;
inline constexpr float kUnitsPerRow = 16;

// Draws window in a frame (border with the title in it) sized from its bounds
// and narrowed to at most maxColumns (UI thread).
std::unique_ptr<scribe::CellSurface> Render(const OS_Window& window, scribe::CellSupplier& supplier, int maxColumns);

// The ANSI text that turns the rows of previous (or of nothing, when previous
// is null or of another size) into those of next. The cursor starts and ends
// on the line below the frame, at its first column; the frame's lines are
// those above it. Without colour the cells' colours are left out.
std::string Encode(const scribe::CellSurface* previous, const scribe::CellSurface& next, bool colour = true);

// The ANSI text that erases a frame of `rows` lines drawn by Encode, the
// cursor on the line below it: the cursor goes up to the frame's first line,
// at its first column, and everything from there to the end of the screen is
// cleared. Empty for no rows.
std::string Erase(int rows);

// The window as one plain line, for terminals that cannot move the cursor:
// its title, then the text of each static text and the percentage of each
// progress bar, in tree order ("Encoding: Reading clip.mov 45%"). UTF-8, no
// line end.
std::string StatusLine(const OS_Window& window);

}  // namespace qelui::ui::terminal_frame
