#include <qelcore/utility/FileNameCharacters.h>

namespace qelcore::utility {

bool IsIllegalInFileName(char16_t unit) {
  switch (unit) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
      return true;
    default:
      return unit < 0x20;
  }
}

bool ReplaceIllegalFileNameCharacters(UString& name, char16_t replacement) {
  bool changed = false;
  for (char16_t& unit : name) {
    // A unit that already is the replacement stays as it is and changes nothing.
    if (IsIllegalInFileName(unit) && unit != replacement) {
      unit = replacement;
      changed = true;
    }
  }
  return changed;
}

}  // namespace qelcore::utility
