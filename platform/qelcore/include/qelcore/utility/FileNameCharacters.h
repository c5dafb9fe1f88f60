#pragma once

#include <qelcore/Export.h>
#include <qelcore/UString.h>

namespace qelcore::utility {

// Whether a file name may not hold the code unit `unit`: one of the portable
// set < > : " / \ | ? * or a control character U+0000 to U+001F.
QELCORE_API bool IsIllegalInFileName(char16_t unit);

// Replaces, in place, every code unit of `name` that a file name may not hold
// by `replacement`, and returns whether that changed the name (a unit that
// already is the replacement counts as no change). The set is the portable
// one, the same on every platform, because output files and presets travel
// between systems: < > : " / \ | ? * and the control characters U+0000 to
// U+001F. Everything else, non-ASCII text included, is kept.
QELCORE_API bool ReplaceIllegalFileNameCharacters(UString& name, char16_t replacement);

}  // namespace qelcore::utility
