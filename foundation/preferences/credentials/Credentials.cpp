/*
 * Reads and writes single credentials in the application group of the current user's preferences
 * file. Reading looks up the stored text and opens it. Writing protects the value first, then,
 * under the file lock, reads the whole stored list, changes one entry and saves the list again.
 */
#include <ozr/foundation/OZRPreferences.h>

#include <string>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/proplist/PropListXML.h>

#include "../storage/PreferencesFileLock.h"
#include "../PreferencesTrace.h"
#include "StoredCredential.h"
#include "../storage/StoredPreferences.h"

namespace OZR::foundation {
namespace {

using qelcore::filesupport::File;
using qelcore::proplist::PropList;

std::string Key(const UTF8String& name) { return std::string(name.data(), name.size()); }

}  // namespace

// False when there is no stored list, group or entry, or when the text does not open; `value` is
// assigned only on success.
bool CPreferences::GetCredential(const UTF8String& name, UString& value) {
  std::optional<PropList> stored = ReadStoredPreferences(GetPrefsFile(GetCurrentUser()));
  const PropList* group = stored ? stored->FindPropList(kApplicationGroupKey) : nullptr;
  UString text;
  if (group == nullptr || !group->GetString(Key(name), text)) return false;
  std::optional<UString> plain = OpenCredentialValue(text);
  if (!plain) return false;
  value = std::move(*plain);
  return true;
}

// False means that the value could not be protected; a problem with the folder or the file is
// handled below and still gives true.
bool CPreferences::SetCredential(const UTF8String& name, const UString& value) {
  const std::optional<UString> protectedValue = ProtectCredentialValue(value);
  if (!protectedValue) return false;
  const File file = GetPrefsFile(GetCurrentUser());
  if (file.FullPath().empty()) {
    TracePreferencesProblem("credential '" + Key(name) + "' not stored: there is no preferences folder");
    return true;
  }
  try {
    // The folder must exist before the lock is taken, because the lock opens or creates a file of
    // its own.
    if (!file.Parent().Exists()) file.Parent().Create();
    // The same lock as the store's save, so neither writes over the other.
    const PreferencesFileLock lock(file);
    // Read inside the lock, so the save below keeps entries that another holder of the lock has
    // just written.
    std::optional<PropList> stored = ReadStoredPreferences(file);
    // With no list to change, nothing is saved over what the file holds.
    if (!stored) return true;
    PropList* group = stored->FindPropList(kApplicationGroupKey);
    if (group == nullptr) group = stored->AddPropList(kApplicationGroupKey);
    group->SetString(Key(name), *protectedValue);
    qelcore::proplist::utils::SavePropList(file, *stored);
  } catch (const qelcore::filesupport::path_exception& error) {
    TracePreferencesProblem("credential '" + Key(name) + "' not stored: " + error.what());
  } catch (const qelcore::proplist::proplist_exception&) {
    TracePreferencesProblem("credential '" + Key(name) + "' not stored: the preferences cannot be written as XML");
  }
  return true;
}

}  // namespace OZR::foundation
