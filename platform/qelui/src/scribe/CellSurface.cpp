#include <qelui/scribe/CellSurface.h>

#include <algorithm>
#include <cmath>

#include <unicode/utf16.h>

#include <qelui/scribe/CellWidth.h>

namespace qelui::scribe {
namespace {

constexpr ColorRGBA kOpaqueBlack{0, 0, 0, 1};

}  // namespace

CellSurface::CellSurface(int width, int height, bool opaque)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), cells_(static_cast<size_t>(width_ * height_)) {
  if (opaque) {
    for (Cell& cell : cells_) cell.background = kOpaqueBlack;
  }
}

CellSurface::~CellSurface() = default;

void CellSurface::Fill(const Rect& area, const ColorRGBA& color) {
  const int left = std::max(0, static_cast<int>(std::floor(area.left)));
  const int top = std::max(0, static_cast<int>(std::floor(area.top)));
  const int right = std::min(width_, static_cast<int>(std::floor(area.Right())));
  const int bottom = std::min(height_, static_cast<int>(std::floor(area.Bottom())));
  for (int row = top; row < bottom; ++row) {
    if (left < right) {
      BreakWideGlyphAt(left, row);
      BreakWideGlyphAt(right, row);
    }
    for (int column = left; column < right; ++column) {
      CellAt(column, row) = Cell{u" ", ColorRGBA{}, color, false};
    }
  }
}

void CellSurface::BreakWideGlyphAt(int column, int row) {
  if (column <= 0 || column >= width_) return;
  Cell& cell = CellAt(column, row);
  if (!cell.continuation) return;
  cell.continuation = false;
  cell.glyph = u" ";
  CellAt(column - 1, row).glyph = u" ";
}

void CellSurface::DrawText(float x, float y, std::u16string_view text, const ColorRGBA& color) {
  const int row = static_cast<int>(std::floor(y));
  if (row < 0 || row >= height_) return;
  int column = static_cast<int>(std::floor(x));
  int lastColumn = -1;  // the cell of the glyph that combining marks attach to
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    const std::u16string_view unit = text.substr(start, i - start);
    const int cells = U_IS_SURROGATE(c) ? 1 : CellWidth(static_cast<char32_t>(c));
    if (cells == 0) {
      if (lastColumn >= 0) CellAt(lastColumn, row).glyph.append(unit);
      continue;
    }
    if (column >= width_) break;
    if (column >= 0 && column + cells <= width_) {
      BreakWideGlyphAt(column, row);
      BreakWideGlyphAt(column + cells, row);
      Cell& cell = CellAt(column, row);
      cell.glyph = U_IS_SURROGATE(c) ? std::u16string(1, u'\uFFFD') : std::u16string(unit);
      cell.foreground = color;
      cell.continuation = false;
      if (cells == 2) {
        Cell& right = CellAt(column + 1, row);
        right.glyph.clear();
        right.foreground = color;
        right.background = cell.background;
        right.continuation = true;
      }
      lastColumn = column;
    } else {
      lastColumn = -1;
    }
    column += cells;
  }
}

std::u16string CellSurface::RowText(int row) const {
  std::u16string text;
  for (int column = 0; column < width_; ++column) text += At(column, row).glyph;
  return text;
}

}  // namespace qelui::scribe
