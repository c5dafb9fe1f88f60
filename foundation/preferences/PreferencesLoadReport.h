#pragma once

#include <vector>

#include <ozr/foundation/OZRFoundationExport.h>
#include <qelcore/filesupport/File.h>

// For the application's own tools, not part of the library's interface (the
// header is not installed): a file that cannot be read loads as empty without
// a word, by design, and a tool that shows the user what was loaded asks here
// whether every file was read.
namespace OZR::foundation::internal {

// The files that the preferences store found but could not read as a
// property list (cut short, garbage, wrong root, no read permission) when it
// last loaded them: the accounts file "OZRVQprefs", read when the store is
// made, then the current user's preferences file, read then and whenever the
// current user changes. Empty when each was read or is missing. Each such file
// counted as empty; it stays on disk as it is until a save replaces it, which
// first keeps its bytes beside it as "<name>.unreadable-<UTC time>". A save
// does not change the answer; the next load does. Main thread only, like the
// store.
OZR_FOUNDATION_API std::vector<qelcore::filesupport::File> UnreadablePreferencesFiles();

}  // namespace OZR::foundation::internal
