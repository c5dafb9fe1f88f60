#include <ozr/foundation/OZRLifecycle.h>

#include <cstdint>
#include <mutex>

#include <ozr/foundation/OZRPreferences.h>
#include <ozr/foundation/OZRSharedAsyncExecutor.h>
#include <ozr/foundation/OZRSharedUIUtils.h>
#include <qelcore/config/Config.h>
#include <qelcore/threads/RecursiveMutex.h>
#include <qelcore/utility/Unicode.h>

#include "../preferences/BackEndSwitches.h"
#include "../preferences/PreferencesLifetime.h"

namespace OZR::foundation {

const UString kOZRApplicationName = qelcore::utility::AsciiToUTF16("Ozrin");
const UString kOZRApplicationVersion = qelcore::utility::AsciiToUTF16("11.1.2");
const UString kOZRApplicationInternalVersion = qelcore::utility::AsciiToUTF16("11.0");

namespace {

// Guards the count and the start-up and shut-down work. Recursive, so that
// start-up code may call back into Initialize or Terminate on the same thread.
qelcore::threads::RecursiveMutex gLifecycleMutex;
// Initialize calls not yet matched by Terminate.
std::uint32_t gInitializeCount = 0;

}  // namespace

void Initialize() {
  std::lock_guard lock(gLifecycleMutex);
  if (gInitializeCount++ != 0) return;
  try {
    CPreferences& preferences = CPreferences::GetInstance();
    SynchronizeMediaCachePlacement(preferences);
    OZRSharedAsyncExecutor::Initialize();
  } catch (...) {
    // A start-up that failed counts for nothing: what it made goes again, so
    // the next Initialize runs the whole start-up instead of only counting.
    --gInitializeCount;
    DestroyPreferencesInstance();
    ForgetSystemPrefsDir();
    throw;
  }
}

void Terminate() {
  std::lock_guard lock(gLifecycleMutex);
  if (gInitializeCount == 0) return;
  if (--gInitializeCount != 0) return;
  DestroyPreferencesInstance();
  ForgetSystemPrefsDir();
  OZRSharedAsyncExecutor::Terminate();
  AppUtils::SharedUIUtils::ReleaseSharedScribe();
}

void InitQELCore() {
  using qelcore::utility::AsciiToUTF16;
  qelcore::config::SetClientName(kOZRApplicationName);
  qelcore::config::SetClientVersion(kOZRApplicationVersion);
  qelcore::config::SetClientInternalVersion(kOZRApplicationInternalVersion);
  qelcore::config::SetCompanyName(AsciiToUTF16("Velmora"));
  qelcore::config::SetClientBuildNumber(AsciiToUTF16("BUILD"));
  qelcore::config::SetClientPatchNumber(AsciiToUTF16("2"));
}

unsigned int MajorVersion() { return 11; }
unsigned int MinorVersion() { return 1; }
unsigned int MinorVersionForPreferences() { return 0; }

const UString& GetMainWindowName() {
  static UString name;
  if (name.empty()) name = kOZRApplicationName + u" VQ 2017";
  return name;
}

}  // namespace OZR::foundation
