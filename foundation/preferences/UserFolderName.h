#pragma once

#include <ozr/foundation/OZRTypes.h>
#include <qelcore/filesupport/Dir.h>

namespace OZR::foundation {

// The one rule by which a user name becomes the name of the user's folder
// under the system preferences folder (preferences file, user presets). The
// result is always a single folder name that stays inside its parent:
//   1. Blanks and ASCII white space at both ends are dropped.
//   2. Each character that a file name may not hold (< > : " / \ | ? * and
//      the control characters) becomes "_", as
//      qelcore::utility::FileUtils::ReplaceIllegalFileNameCharacters does.
//   3. A name left empty, or that is "." or "..", becomes "_".
// So "../x" gives ".._x", "a/b" gives "a_b", ".." and "  " give "_", and a
// name such as "alice" stays as it is. Distinct names may share a folder
// ("a/b" and "a_b"); no name reaches another folder's parent.
UString UserFolderName(const UString& userName);

// The folder of `userName` inside `parent`: `parent` itself for an empty name
// (no user), else its sub-folder UserFolderName(userName). Creates nothing.
qelcore::filesupport::Dir UserFolder(const qelcore::filesupport::Dir& parent, const UString& userName);

}  // namespace OZR::foundation
