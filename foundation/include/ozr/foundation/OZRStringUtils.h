#pragma once

#include <vector>

#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRTypes.h>

// Short user-interface texts built from counts and lists.
namespace OZR::foundation::AppUtils::StringUtils {

// The phrase for `n` things: `plural` with "@0" replaced by n in decimal
// ("12 files", also for n = 0); for n = 1 `singular`, with its "@0" replaced
// only when `replaceInSingular` is true (otherwise it comes back unchanged).
OZR_FOUNDATION_API UString GetStringForN(unsigned int n, const UString& singular, const UString& plural,
                                         bool replaceInSingular);

// Folds a list of names into one line: each distinct name once, in the order
// of its first appearance, followed by "(k)" when it occurs k > 1 times, the
// names separated by ", " ("x, y, x" gives "x(2), y"). Names are compared
// exactly, code unit by code unit, so "x" and "X" are two names; an empty name
// is a name like any other. An empty list gives an empty text. The work grows
// with the length of the list, not with the number of distinct names.
OZR_FOUNDATION_API UString GetSummaryString(std::vector<UString> items);

}  // namespace OZR::foundation::AppUtils::StringUtils
