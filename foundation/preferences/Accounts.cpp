#include <ozr/foundation/OZRPreferences.h>

#include <string>

#include <qelcore/debug/Trace.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/proplist/PropListXML.h>

namespace OZR::foundation {
namespace {

using qelcore::filesupport::Dir;
using qelcore::filesupport::File;
using qelcore::proplist::PropList;

const char16_t kAccountsFileName[] = u"OZRVQprefs";

void TraceAccountsNotSaved(const std::string& reason) {
  if (qelcore::debug::TraceEnabled("OZR", 1, true)) qelcore::debug::Trace("OZR: accounts not saved: " + reason);
}

// Writes the accounts file in the system preferences folder, replacing it as
// a whole. A failure is traced, not thrown.
void SaveAccounts(const PropList& accounts) {
  const Dir folder = CPreferences::GetSystemPrefsDir();
  if (folder.FullPath().empty()) return TraceAccountsNotSaved("there is no preferences folder");
  try {
    qelcore::proplist::utils::SavePropList(File(folder, kAccountsFileName), accounts);
  } catch (const qelcore::Error& error) {
    TraceAccountsNotSaved(error.what());
  }
}

}  // namespace

void CPreferences::SetCurrentUser(const UString& user, const UString& lastLogin) {
  PropList* account = mAccounts.FindPropList(kVQDataListKey);
  if (account == nullptr) account = mAccounts.AddPropList(kVQDataListKey);
  account->SetString(kCurrentVQUserKey, user);
  account->SetString(kVQUserLastLoginKey, lastLogin);
  SaveAccounts(mAccounts);
  LoadUserPreferences();
}

}  // namespace OZR::foundation
