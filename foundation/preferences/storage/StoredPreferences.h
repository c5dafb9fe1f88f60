#pragma once

#include <optional>

#include <qelcore/filesupport/File.h>
#include <qelcore/proplist/PropList.h>

namespace OZR::foundation {

// The preferences file as it stands on disk: an empty list when there is no
// file, nothing when the file exists but cannot be read (the reason is traced,
// never the document's text, which may hold credentials). Callers that merge
// stored values into memory skip the merge when the file cannot be read, so an
// unreadable file never wipes what memory holds.
std::optional<qelcore::proplist::PropList> ReadStoredPreferences(const qelcore::filesupport::File& file);

}  // namespace OZR::foundation
