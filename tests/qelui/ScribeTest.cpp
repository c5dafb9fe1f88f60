/*
 * Checks how text is measured, drawn and shortened in terminal cells, where a glyph takes none,
 * one or two of them. The width count is tested on its own, then a surface that places glyphs by
 * such widths, then the supplier that makes surfaces and measures text. The last test builds a
 * Scribe on that supplier, so the widths it fits text to are in cells as well.
 */
#include <gtest/gtest.h>

#include <qelui/scribe/CellSupplier.h>
#include <qelui/scribe/CellSurface.h>
#include <qelui/scribe/CellWidth.h>
#include <qelui/scribe/Scribe.h>

namespace {

using qelui::scribe::CellSurface;
using qelui::scribe::CellWidth;
using qelui::scribe::ColorRGBA;
using qelui::scribe::TextTruncation;

TEST(CellWidthTest, CountsTheCellsATerminalGives) {
  const struct {
    const char16_t* text;
    // The widths add up glyph by glyph: two ideographs give 2 + 2 = 4, and the text with the tab
    // gives 3 + 0 + 4 = 7. The unpaired surrogate needs a hex escape because a universal character
    // name may not denote one; the escape ends at the x, which is no hex digit.
    int cells;
  } cases[] = {
      {u"", 0},           {u"Cancel", 6}, {u"\u6F22\u5B57", 4},  // wide ideographs
      {u"e\u0301", 1},                                           // combining acute accent
      {u"\U0001F600", 2},                                        // emoji, a surrogate pair
      {u"a\u200Bb", 2},                                          // zero-width space is a format character
      {u"\uFF21", 2},                                            // full-width A
      {u"\xD800x", 2},                                           // an unpaired surrogate shows as one cell
      {u"tab\there", 7},                                         // a control character takes none
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testing::Message() << "cells " << testCase.cells);
    EXPECT_EQ(CellWidth(testCase.text), testCase.cells);
  }
}

TEST(CellSurfaceTest, DrawsGlyphsIntoCellsAndClipsAtTheEdges) {
  CellSurface surface(6, 2, false);
  const ColorRGBA white{1, 1, 1, 1};
  // The letters a and b take cells 0 and 1, the ideograph 2 and 3, the accented e 4 and x 5, which
  // fills the six columns. RowText gives a wide glyph once and adds nothing for its continuation
  // cell.
  surface.DrawText(0, 0, u"ab\u6F22e\u0301xyz", white);
  EXPECT_EQ(surface.RowText(0), u"ab\u6F22e\u0301x");  // "yz" falls off the right edge
  EXPECT_TRUE(surface.At(3, 0).continuation);
  EXPECT_EQ(surface.At(4, 0).glyph, u"e\u0301");
  EXPECT_EQ(surface.At(0, 0).foreground, white);

  // The x lands in column -1 and is dropped, the digits fill columns 0 to 4, and the ideograph
  // would need 5 and 6, so column 5 stays blank.
  surface.DrawText(-1, 1, u"x01234\u6F22", white);  // starts off the left edge; the wide glyph does not fit
  EXPECT_EQ(surface.RowText(1), u"01234 ");
  surface.DrawText(0, 5, u"nowhere", white);  // below the surface: nothing
  surface.DrawText(0, -1, u"nowhere", white);
  EXPECT_EQ(surface.RowText(1), u"01234 ");
}

TEST(CellSurfaceTest, WritingOverHalfAWideGlyphClearsItsOtherHalf) {
  CellSurface surface(4, 1, true);
  surface.DrawText(0, 0, u"\u6F22\u5B57", {});
  // The glyphs hold cells 0-1 and 2-3. Once cell 1 is overwritten, cell 0 would hold half a glyph,
  // so it must become a space.
  surface.DrawText(1, 0, u"x", {});  // the right half of the first glyph
  EXPECT_EQ(surface.RowText(0), u" x\u5B57");
  surface.Fill({2, 0, 1, 1}, {0, 0, 1, 1});  // the left half of the second
  EXPECT_EQ(surface.RowText(0), u" x  ");
  EXPECT_FALSE(surface.At(3, 0).continuation);
  EXPECT_EQ(surface.At(2, 0).background, (ColorRGBA{0, 0, 1, 1}));
  EXPECT_EQ(surface.At(0, 0).background, (ColorRGBA{0, 0, 0, 1}));  // opaque from the start
}

TEST(CellSupplierTest, MakesCellSurfacesAndRefusesEmptyOnes) {
  qelui::scribe::CellSupplier supplier;
  auto surface = supplier.CreateSurface(3, 2, false);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->Width(), 3);
  EXPECT_EQ(surface->Height(), 2);
  EXPECT_EQ(supplier.CreateSurface(0, 1, true), nullptr);
  EXPECT_EQ(supplier.MeasureText(u"a\u6F22"), (qelui::scribe::TextExtent{3, 1}));
}

TEST(ScribeTest, FitTextShortensAsTheTruncationSays) {
  qelui::scribe::CellSupplier supplier;
  auto surface = supplier.CreateSurface(1, 1, true);
  qelui::scribe::Scribe scribe(&supplier, surface.get());
  const struct {
    const char16_t* text;
    float width;
    TextTruncation truncation;
    // An ellipsis costs one cell of the width. In 10 cells, kEnd keeps 9 characters before it, and
    // kMiddle keeps 4 before and 5 after. Three ideographs fill 6 cells and leave no room for it,
    // so two remain and one cell goes unused. Below one cell not even the ellipsis fits, and the
    // result is empty.
    const char16_t* fitted;
  } cases[] = {
      {u"Encoding clip.mov", 40, TextTruncation::kEnd, u"Encoding clip.mov"},
      {u"Encoding clip.mov", 17, TextTruncation::kEnd, u"Encoding clip.mov"},
      {u"Encoding clip.mov", 10, TextTruncation::kEnd, u"Encoding \u2026"},
      {u"Encoding clip.mov", 10, TextTruncation::kMiddle, u"Enco\u2026p.mov"},
      {u"Encoding clip.mov", 10, TextTruncation::kClip, u"Encoding c"},
      {u"\u6F22\u5B57\u6F22\u5B57", 6, TextTruncation::kEnd, u"\u6F22\u5B57\u2026"},  // never half a glyph
      {u"\U0001F600\U0001F600", 3, TextTruncation::kClip, u"\U0001F600"},             // nor half a pair
      {u"abc", 0.5f, TextTruncation::kEnd, u""},
      {u"abc", 1, TextTruncation::kEnd, u"\u2026"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testing::Message() << "width " << testCase.width << ", truncation "
                                    << static_cast<int>(testCase.truncation));
    EXPECT_EQ(scribe.FitText(testCase.text, testCase.width, testCase.truncation), testCase.fitted);
  }
}

}  // namespace
