#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <qelui/Export.h>
#include <qelui/scribe/SurfaceInterface.h>

namespace qelui::scribe {

// A surface of character cells, as a terminal shows them. Each cell holds the
// text of one glyph (a base character and any combining marks, UTF-16), a
// foreground and a background colour. A wide character takes two cells: the
// first holds it, the second is marked as its continuation. One thread at a
// time.
class QELUI_API CellSurface : public SurfaceInterface {
 public:
  struct Cell {
    std::u16string glyph = u" ";
    ColorRGBA foreground{};
    ColorRGBA background{};
    bool continuation = false;  // right half of the wide glyph to its left

    friend bool operator==(const Cell&, const Cell&) = default;
  };

  CellSurface(int width, int height, bool opaque);
  ~CellSurface() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Fill(const Rect& area, const ColorRGBA& color) override;
  void DrawText(float x, float y, std::u16string_view text, const ColorRGBA& color) override;

  const Cell& At(int column, int row) const { return cells_[static_cast<size_t>(row * width_ + column)]; }
  // The glyphs of one row as text (continuation cells add nothing).
  std::u16string RowText(int row) const;

  friend bool operator==(const CellSurface& a, const CellSurface& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.cells_ == b.cells_;
  }

 private:
  Cell& CellAt(int column, int row) { return cells_[static_cast<size_t>(row * width_ + column)]; }
  // Clears a wide glyph that the write at (column, row) would split.
  void BreakWideGlyphAt(int column, int row);

  const int width_;
  const int height_;
  std::vector<Cell> cells_;
};

}  // namespace qelui::scribe
