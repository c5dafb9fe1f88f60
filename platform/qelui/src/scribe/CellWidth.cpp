#include <qelui/scribe/CellWidth.h>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace qelui::scribe {

int CellWidth(char32_t codePoint) {
  const auto c = static_cast<UChar32>(codePoint);
  switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
    case U_CONTROL_CHAR:
      return 0;
    default:
      break;
  }
  const auto width = static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

int CellWidth(std::u16string_view text) {
  int cells = 0;
  for (size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    cells += U_IS_SURROGATE(c) ? 1 : CellWidth(static_cast<char32_t>(c));
  }
  return cells;
}

}  // namespace qelui::scribe
