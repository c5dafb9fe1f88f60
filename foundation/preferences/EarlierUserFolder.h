#pragma once

#include <ozr/foundation/OZRTypes.h>
#include <qelcore/filesupport/Dir.h>

namespace OZR::foundation {

// The folder name that an earlier version gave `userName` (not empty): blanks
// and other white space at both ends dropped, each character that a file name
// may not hold replaced by "_", and a name left empty, "." or ".." given as
// "_". Distinct names shared folders under it ("bob ", " bob" and "bob" all
// had "bob"; "a/b" and "a_b" had "a_b").
UString EarlierUserFolderName(const UString& userName);

// Puts in place the folder of `userName` (UserFolderName.h) in
// `systemFolder` from the folder that an earlier version gave that name,
// when the user's folder is missing, the earlier folder exists, the name is
// spelled exactly as that folder, and nobody else has it today: its name is
// not IsClaimedFolderName, so it is neither a file or folder of the system
// folder itself nor the folder that the rule of today gives another name. So
// "100%AB" takes over "100%AB" (its folder is now "100%25AB"), while "bob "
// leaves "bob" to the user "bob", and "a/b" leaves "a_b" to "a_b". A name
// spelled otherwise than its earlier folder (" 100%AB", which had "100%AB"
// too) shared that folder with the name spelled as it, whose data it may
// hold, and leaves it to that name: one user's data is never handed to
// another. The folder is renamed as a whole (presets included), never over
// anything in its place, so it happens once.
//
// An empty name or folder does nothing. The take-over is traced under "OZR";
// so is a rename that fails, which leaves both folders as they were. Main
// thread, like the store.
void TakeOverEarlierUserFolder(const qelcore::filesupport::Dir& systemFolder, const UString& userName);

}  // namespace OZR::foundation
