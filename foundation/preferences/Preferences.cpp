#include <ozr/foundation/OZRPreferences.h>

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <KTZ/ApplicationType.h>
#include <Spindle/Spindle.h>
#include <TRN/Exception.h>
#include <qelcore/config/Config.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>
#include <qelcore/proplist/PropListXML.h>

#include "AccountsFile.h"
#include "EarlierUserFolder.h"
#include "PreferenceDefaults.h"
#include "PreferencesLifetime.h"
#include "PreferencesTrace.h"
#include "UserFolderName.h"
#include "credentials/CredentialEntries.h"
#include "storage/FileIdentity.h"
#include "storage/PreferencesFileLock.h"
#include "storage/PreferencesMerge.h"
#include "storage/StoredPreferences.h"
#include "storage/UnreadableFileCopies.h"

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

// Why the store's last save failed; empty when it did not fail.
CPreferences::SaveError& LastSaveFailure() {
  static CPreferences::SaveError error;
  return error;
}

// Records and traces why a save did not write the file. Returns false, what
// the save returns when it did not write.
bool FailSave(CPreferences::SaveError error) {
  LastSaveFailure() = std::move(error);
  TracePreferencesProblem("preferences not saved: " + LastSaveFailure().message);
  return false;
}

// The preferences file as the store last read it whole, or wrote it holding
// memory's tree as it is; nothing otherwise (no file, one that could not be
// read, or one that a save merged other writers' keys into, which memory does
// not hold). While the file keeps this identity it holds memory's tree as of
// the last load or save, so a save need not read it again to merge.
std::optional<platform::FileIdentity>& KnownFileIdentity() {
  static std::optional<platform::FileIdentity> identity;
  return identity;
}

// The files that the last load found but could not read, for
// LastLoadUnreadableFiles: the accounts file, the user's preferences file.
struct UnreadableAtLoad {
  std::optional<File> accounts;
  std::optional<File> prefs;
};
UnreadableAtLoad& LastLoadUnreadable() {
  static UnreadableAtLoad files;
  return files;
}

// Loads `file` into `list`; an unreadable file leaves `list` as it was.
// Returns whether the file was read whole.
bool LoadQuietly(const File& file, PropList& list) {
  try {
    qelcore::proplist::utils::LoadPropList(file.FullPath(), list, 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Records and traces why the final save was lost; what cannot be recorded or
// traced in turn is dropped.
void NoteLostFinalSave(std::errc code, const char* reason) noexcept {
  try {
    LastSaveFailure() = {std::make_error_code(code), UString(), reason};
    TracePreferencesProblem(std::string("preferences not saved at the end: ") + reason);
  } catch (...) {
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

void ForgetSystemPrefsDir() { CachedSystemPrefsDir() = Dir(); }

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

CPreferences::SaveError CPreferences::LastSaveError() { return LastSaveFailure(); }

CPreferences::CPreferences() {
  if (mAccounts.IsEmpty()) {
    const File accounts = AccountsFile();
    LastLoadUnreadable().accounts.reset();
    if (accounts.Exists() && !LoadQuietly(accounts, mAccounts)) LastLoadUnreadable().accounts = accounts;
  }
  LoadUserPreferences();
}

CPreferences::~CPreferences() {
  // The final save; the snapshot goes with the instance, so it is not retaken.
  // Nothing may leave the destructor: a save that throws (a host's trace sink
  // that throws, memory that runs out) is lost, as one that fails on a file
  // error is.
  try {
    WriteChangedPrefs();
  } catch (const std::bad_alloc& error) {
    NoteLostFinalSave(std::errc::not_enough_memory, error.what());
  } catch (const std::exception& error) {
    NoteLostFinalSave(std::errc::operation_canceled, error.what());
  } catch (...) {
    NoteLostFinalSave(std::errc::operation_canceled, "an exception of unknown type");
  }
  mAppPrefs = nullptr;
}

void CPreferences::LoadUserPreferences() {
  // What an earlier version saved for this user is found where it now belongs.
  TakeOverEarlierUserFolder(GetSystemPrefsDir(), GetCurrentUser());
  const File file = GetPrefsFile(GetCurrentUser());
  KnownFileIdentity().reset();
  LastLoadUnreadable().prefs.reset();
  if (file.Exists()) {
    mPrefs.Clear();
    // Examined before it is read: a file replaced in between then differs
    // from its identity, and the next save reads it again.
    const std::optional<platform::FileIdentity> identity = platform::GetFileIdentity(file);
    if (LoadQuietly(file, mPrefs))
      KnownFileIdentity() = identity;
    else
      LastLoadUnreadable().prefs = file;
  }
  mAppPrefs = mPrefs.FindPropList(kApplicationGroupKey);
  if (mAppPrefs == nullptr) mAppPrefs = mPrefs.AddPropList(kApplicationGroupKey);
  ApplyPreferenceDefaults(*mAppPrefs);
  mLoadedAppPrefs = *mAppPrefs;
}

void CPreferences::TakeStoredCredentials(const PropList& stored) {
  const PropList* storedGroup = stored.FindPropList(kApplicationGroupKey);
  for (const UTF8String& name : mCredentialNames) {
    const std::string key(name.data(), name.size());
    // Memory follows the file: the stored value, or nothing when none is
    // stored, so the save never writes a credential that is not there.
    const PropList::Value* value = storedGroup != nullptr ? storedGroup->FindValue(key) : nullptr;
    if (value != nullptr)
      mAppPrefs->Set(key, *value);
    else
      mAppPrefs->Remove(key);
  }
}

void CPreferences::SaveCurrentPrefs() {
  if (WriteChangedPrefs()) mLoadedAppPrefs = *mAppPrefs;
}

bool CPreferences::WriteChangedPrefs() {
  LastSaveFailure() = SaveError();
  if (mAppPrefs == nullptr) return false;
  const File file = GetPrefsFile(GetCurrentUser());
  if (!mCredentialNames.empty()) {
    if (const std::optional<PropList> stored = ReadStoredPreferences(file)) TakeStoredCredentials(*stored);
  }
  if (*mAppPrefs == mLoadedAppPrefs) return false;
  try {
    CreateIfMissing(file.Parent());
    // Read, merge and write under the lock, so another instance's save comes
    // wholly before or after this one.
    const PreferencesFileLock lock(file);
    const std::optional<platform::FileIdentity> identity = platform::GetFileIdentity(file);
    if (identity && identity == KnownFileIdentity()) {
      // Nobody wrote the file since this store read or wrote it, so the merge
      // would give memory's tree as it is.
      qelcore::proplist::utils::SavePropList(file, mPrefs);
    } else {
      std::optional<PropList> stored = ReadStoredPreferences(file);
      if (stored && !mCredentialNames.empty()) {
        TakeStoredCredentials(*stored);
        if (*mAppPrefs == mLoadedAppPrefs) return false;
      }
      if (!stored) {
        if (const std::error_code notKept = KeepUnreadableFile(file))
          return FailSave({notKept, file.FullPath(), "the file on disk cannot be read, and no copy of it can be kept"});
      }
      const PropList merged = MergeIntoStoredPreferences(stored ? std::move(*stored) : PropList(), mPrefs,
                                                         kApplicationGroupKey, mLoadedAppPrefs);
      qelcore::proplist::utils::SavePropList(file, merged);
      // A file that took in keys memory lacks (another writer's change, a
      // credential under a name this store never declared) must be merged
      // onto again by the next save, not written over with memory's tree.
      if (merged != mPrefs) {
        KnownFileIdentity().reset();
        return true;
      }
    }
    KnownFileIdentity() = platform::GetFileIdentity(file);
    return true;
  } catch (const qelcore::filesupport::path_exception& error) {
    // File and folder errors: nothing was written and the snapshot stays, so
    // the next save retries. A save that failed is not the caller's concern,
    // but a host can ask why and a developer can see it.
    return FailSave({error.Code(), error.Path(), error.what()});
  } catch (const qelcore::Error& error) {
    // A value that the file form cannot carry, likewise.
    return FailSave({std::make_error_code(std::errc::invalid_argument), file.FullPath(), error.what()});
  }
}

int CPreferences::ClearPreferences() {
  mAppPrefs = nullptr;
  mPrefs.Clear();
  // The user's own file keeps only the stored credentials, so the next start
  // has the defaults without losing a login that cannot be typed again. The
  // accounts file and other users' files stay as they are. A file left with
  // nothing in it goes, unless it is a symbolic link: then the file it leads
  // to is emptied and the link stays, as a save keeps it.
  const File file = GetPrefsFile(GetCurrentUser());
  if (file.Exists()) {
    try {
      const PreferencesFileLock lock(file);
      const qelcore::os::Expected<UString> linked = qelcore::os::FollowLinks(file.FullPath());
      const bool isLink = linked && *linked != file.FullPath();
      const auto keepOnly = [&](PropList credentials) {
        if (credentials.IsEmpty() && !isLink) {
          file.Delete();
          return;
        }
        PropList kept;
        kept.Set(kApplicationGroupKey, qelcore::proplist::ChildList(std::move(credentials)));
        qelcore::proplist::utils::SavePropList(file, kept);
      };
      if (const std::optional<PropList> stored = ReadStoredPreferences(file)) {
        const PropList* group = stored->FindPropList(kApplicationGroupKey);
        keepOnly(group != nullptr ? CredentialsOf(*group, mCredentialNames) : PropList());
      } else if (!KeepUnreadableFile(file)) {
        // As a save does: what cannot be read is kept aside before it goes.
        keepOnly(PropList());
      }
    } catch (const qelcore::Error& error) {
      TracePreferencesProblem(std::string("preferences not cleared: ") + error.what());
    }
  }
  KnownFileIdentity().reset();
  mLoadedAppPrefs.Clear();
  // Only this client's own versioned folder is deleted: without a client name
  // or version the core layer's folder would be a shared parent folder, and
  // the one without a version holds the credential key. The logs and codec
  // markers in it make it again when they next need it. Last, so that a
  // folder error it raises leaves the store and the user's file cleared.
  if (!qelcore::config::GetApplicationName().empty() && !qelcore::config::GetClientInternalVersion().empty())
    Dir::PrefDir().Delete();
  return 0;
}

std::vector<File> CPreferences::LastLoadUnreadableFiles() {
  std::vector<File> files;
  for (const std::optional<File>& file : {LastLoadUnreadable().accounts, LastLoadUnreadable().prefs})
    if (file) files.push_back(*file);
  return files;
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
