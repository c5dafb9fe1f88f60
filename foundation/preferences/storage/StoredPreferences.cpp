/*
 * Loads a preferences file into a fresh list and turns the reader's file and property-list
 * exceptions into an empty optional; an exception of another type passes on to the caller.
 */
#include "StoredPreferences.h"

#include <string>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/proplist/PropListException.h>
#include <qelcore/proplist/PropListXML.h>

#include "../PreferencesTrace.h"

namespace OZR::foundation {

std::optional<qelcore::proplist::PropList> ReadStoredPreferences(const qelcore::filesupport::File& file) {
  qelcore::proplist::PropList stored;
  if (!file.Exists()) return stored;
  try {
    qelcore::proplist::utils::LoadPropList(file.FullPath(), stored, 0);
  } catch (const qelcore::filesupport::file_exception& error) {
    TracePreferencesProblem(std::string("stored preferences unreadable: ") + error.what());
    return std::nullopt;
  } catch (const qelcore::proplist::proplist_exception&) {
    // The exception's own text stays out of the trace, as it might quote the document.
    TracePreferencesProblem("stored preferences unreadable: the file is not a property list");
    return std::nullopt;
  }
  return stored;
}

}  // namespace OZR::foundation
