#include <ozr/foundation/OZRPreferences.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <KTZ/ApplicationType.h>
#include <Spindle/Spindle.h>
#include <TRN/Exception.h>
#include <qelcore/config/Config.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/proplist/PropListXML.h>

#include "AccountsFile.h"
#include "PreferenceDefaults.h"
#include "PreferencesLifetime.h"
#include "PreferencesTrace.h"
#include "StoredPreferences.h"
#include "UserFolderName.h"

namespace OZR::foundation {
namespace {

using qelcore::filesupport::Dir;
using qelcore::filesupport::File;
using qelcore::proplist::PropList;

const char16_t kPrefsFileName[] = u"OZRPrefs.xml";
const char16_t kStandaloneApplicationFolder[] = u"Ozrin";

// The holder is never destroyed: a store still alive when the process exits
// is not saved then, because the layers that a save needs may already be torn
// down. The host's last Terminate destroys and saves it.
std::unique_ptr<CPreferences>& Instance() {
  static auto* const instance = new std::unique_ptr<CPreferences>;
  return *instance;
}

Dir& CachedSystemPrefsDir() {
  static Dir folder;
  return folder;
}

void CreateIfMissing(const Dir& folder) {
  if (!folder.Exists()) folder.Create();
}

// Loads `file` into `list`; an unreadable file leaves `list` as it was.
void LoadQuietly(const File& file, PropList& list) {
  try {
    qelcore::proplist::utils::LoadPropList(file.FullPath(), list, 0);
  } catch (const std::exception&) {
  }
}

}  // namespace

CPreferences& CPreferences::GetInstance() {
  std::unique_ptr<CPreferences>& instance = Instance();
  if (instance) return *instance;
  instance.reset(new CPreferences);
  // When the current user has no preferences file yet, the first instance is
  // destroyed (running its final save) and a second one takes its place.
  if (!GetPrefsFile(instance->GetCurrentUser()).Exists()) {
    instance.reset();
    instance.reset(new CPreferences);
  }
  return *instance;
}

void DestroyPreferencesInstance() { Instance().reset(); }

Dir CPreferences::GetSystemPrefsDir() {
  Dir& cached = CachedSystemPrefsDir();
  if (!cached.FullPath().empty()) return cached;
  try {
    const Dir company(Dir::UserDocsDir(), qelcore::config::GetCompanyName());
    CreateIfMissing(company);
    const UString application = KTZ::GetApplicationType() == KTZ::ApplicationType::kSuiteHostedEncoder
                                    ? qelcore::config::GetApplicationName()
                                    : UString(kStandaloneApplicationFolder);
    const Dir applicationFolder(company, application);
    CreateIfMissing(applicationFolder);
    const Dir version(applicationFolder, qelcore::config::GetSuiteClientVersion_NumberOnly());
    CreateIfMissing(version);
    cached = version;
  } catch (const qelcore::filesupport::dir_exception&) {
    // The folder stays uncomputed; the next call tries again.
  }
  return cached;
}

File CPreferences::GetPrefsFile(const UString& userName) {
  // Without the system folder there is no preferences file: nothing is read,
  // and a save fails instead of landing in the working folder.
  const Dir folder = GetSystemPrefsDir();
  if (folder.FullPath().empty()) return File();
  return File(UserFolder(folder, userName), kPrefsFileName);
}

UString CPreferences::GetPresetsSubFolderName() { return u"Presets"; }

void CPreferences::SetCurrentProjectPath(UString& path) {
  const TRN::InterfaceRef<SPN::ISpindle> backEnd = SPN::GetSpindle();
  const TRN::InterfaceRef<SPN::IProjectPathTarget> target = backEnd->GetProjectPathTarget();
  target->SetProjectPath(path);
}

CPreferences::CPreferences() {
  if (mAccounts.IsEmpty()) {
    const File accounts = AccountsFile();
    if (accounts.Exists()) LoadQuietly(accounts, mAccounts);
  }
  LoadUserPreferences();
}

CPreferences::~CPreferences() {
  // The final save; the snapshot goes with the instance, so it is not retaken.
  WriteChangedPrefs();
  mAppPrefs = nullptr;
}

void CPreferences::LoadUserPreferences() {
  const File file = GetPrefsFile(GetCurrentUser());
  if (file.Exists()) {
    mPrefs.Clear();
    LoadQuietly(file, mPrefs);
  }
  mAppPrefs = mPrefs.FindPropList(kApplicationGroupKey);
  if (mAppPrefs == nullptr) mAppPrefs = mPrefs.AddPropList(kApplicationGroupKey);
  ApplyPreferenceDefaults(*mAppPrefs);
  mLoadedAppPrefs = *mAppPrefs;
}

void CPreferences::TakeStoredCredentials(const File& file) {
  std::optional<PropList> onDisk = ReadStoredPreferences(file);
  if (!onDisk) return;
  const PropList* storedGroup = onDisk->FindPropList(kApplicationGroupKey);
  for (const UTF8String& name : mCredentialNames) {
    UString stored;
    if (storedGroup != nullptr) storedGroup->GetString(std::string(name.data(), name.size()), stored);
    mAppPrefs->SetString(std::string(name.data(), name.size()), stored);
  }
}

void CPreferences::SaveCurrentPrefs() {
  if (WriteChangedPrefs()) mLoadedAppPrefs = *mAppPrefs;
}

bool CPreferences::WriteChangedPrefs() {
  if (mAppPrefs == nullptr) return false;
  const File file = GetPrefsFile(GetCurrentUser());
  if (!mCredentialNames.empty()) TakeStoredCredentials(file);
  if (*mAppPrefs == mLoadedAppPrefs) return false;
  try {
    CreateIfMissing(file.Parent());
    qelcore::proplist::utils::SavePropList(file, mPrefs);
    return true;
  } catch (const qelcore::Error& error) {
    // File and folder errors, and a value that the file form cannot carry:
    // nothing was written and the snapshot stays, so the next save retries.
    // A save that failed is not the caller's concern, but a developer can see it.
    TracePreferencesProblem(std::string("preferences not saved: ") + error.what());
    return false;
  }
}

int CPreferences::ClearPreferences() {
  mAppPrefs = nullptr;
  mPrefs.Clear();
  // Without a client name the core layer's folder would be a shared parent
  // folder; only this client's own folder is deleted.
  if (!qelcore::config::GetApplicationName().empty()) Dir::PrefDir().Delete();
  mLoadedAppPrefs.Clear();
  return 0;
}

UString CPreferences::GetCurrentUser() {
  UString user;
  UString lastLogin;
  GetCurrentUser(user, lastLogin);
  return user;
}

void CPreferences::GetCurrentUser(UString& user, UString& lastLogin) {
  const PropList* accounts = mAccounts.FindPropList(kVQDataListKey);
  if (accounts == nullptr) return;
  accounts->GetString(kCurrentVQUserKey, user);
  accounts->GetString(kVQUserLastLoginKey, lastLogin);
}

void CPreferences::DeclareCredentialName(const UTF8String& name) { mCredentialNames.push_back(name); }

}  // namespace OZR::foundation
