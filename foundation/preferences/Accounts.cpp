#include <ozr/foundation/OZRPreferences.h>

#include <string>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/proplist/PropListXML.h>
#include "AccountsFile.h"
#include "PreferencesTrace.h"

namespace OZR::foundation {
namespace {

using qelcore::filesupport::Dir;
using qelcore::filesupport::File;
using qelcore::proplist::PropList;

// Writes the accounts file, replacing it as a whole. A failure is traced, not
// thrown.
void SaveAccounts(const PropList& accounts) {
  const File file = AccountsFile();
  if (file.FullPath().empty()) return TracePreferencesProblem("accounts not saved: there is no preferences folder");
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
  PropList* account = mAccounts.FindPropList(kVQDataListKey);
  if (account == nullptr) account = mAccounts.AddPropList(kVQDataListKey);
  account->SetString(kCurrentVQUserKey, user);
  account->SetString(kVQUserLastLoginKey, lastLogin);
  SaveAccounts(mAccounts);
  LoadUserPreferences();
}

}  // namespace OZR::foundation
