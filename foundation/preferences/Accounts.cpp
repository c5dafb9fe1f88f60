#include <ozr/foundation/OZRPreferences.h>

#include <string>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/proplist/PropListXML.h>

#include "AccountsFile.h"
#include "PreferencesTrace.h"
#include "credentials/CredentialEntries.h"
#include "storage/StoredPreferences.h"
#include "storage/UnreadableFileCopies.h"

namespace OZR::foundation {
namespace {

using qelcore::filesupport::Dir;
using qelcore::filesupport::File;
using qelcore::proplist::PropList;

// Writes the accounts file, replacing it as a whole; a file there that cannot
// be read is kept beside it first. A failure is traced, not thrown.
void SaveAccounts(const PropList& accounts) {
  const File file = AccountsFile();
  if (file.FullPath().empty()) return TracePreferencesProblem("accounts not saved: there is no preferences folder");
  if (!ReadStoredPreferences(file) && KeepUnreadableFile(file)) return;
  try {
    qelcore::proplist::utils::SavePropList(file, accounts);
  } catch (const qelcore::Error& error) {
    TracePreferencesProblem(std::string("accounts not saved: ") + error.what());
  }
}

}  // namespace

File AccountsFile() {
  const Dir folder = CPreferences::GetSystemPrefsDir();
  return folder.FullPath().empty() ? File() : File(folder, u"OZRVQprefs");
}

void CPreferences::SetCurrentUser(const UString& user, const UString& lastLogin) {
  // What the user before changed reaches that user's own file first.
  SaveCurrentPrefs();
  PropList* account = mAccounts.FindPropList(kVQDataListKey);
  if (account == nullptr) account = mAccounts.AddPropList(kVQDataListKey);
  account->SetString(kCurrentVQUserKey, user);
  account->SetString(kVQUserLastLoginKey, lastLogin);
  SaveAccounts(mAccounts);
  // An account without a file of its own starts from the settings in memory,
  // but never with the credentials of the account before: the credential key
  // belongs to the operating-system user, so the new account could open them.
  if (!GetPrefsFile(user).Exists())
    if (PropList* group = FindAppPrefs()) DropCredentials(*group, mCredentialNames);
  LoadUserPreferences();
}

}  // namespace OZR::foundation
