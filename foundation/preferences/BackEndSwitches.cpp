#include "BackEndSwitches.h"

#include <Spindle/IBackEndPreferences.h>
#include <Spindle/PreferenceKeys.h>
#include <Spindle/SerializeableValue.h>
#include <Spindle/Spindle.h>
#include <TRN/Exception.h>
#include <TRN/InterfaceRef.h>

#include "PreferenceDefaults.h"

namespace OZR::foundation {
namespace {

// The back end's preferences; TRN::NullInterfaceException when there is no
// back end or it has no preferences interface.
TRN::InterfaceRef<SPN::IBackEndPreferences> BackEndPreferences() {
  const TRN::InterfaceRef<SPN::ISpindle> backEnd = SPN::GetSpindle();
  TRN::InterfaceRef<SPN::IBackEndPreferences> preferences = SPN::QueryInterface<SPN::IBackEndPreferences>(*backEnd);
  if (!preferences) throw TRN::NullInterfaceException();
  return preferences;
}

// Our writes are the user's settings (kept) and respect read-only keys.
void WriteBackEndBool(SPN::IBackEndPreferences& preferences, qelcore::utility::ImmutableString key, bool value) {
  preferences.SetSerializeableValue(key, SPN::SerializeableValue<bool>(value), /*persist=*/true,
                                    /*overrideReadOnly=*/false);
}

}  // namespace

void SynchronizeMediaCachePlacement(CPreferences& preferences) {
  const TRN::InterfaceRef<SPN::IBackEndPreferences> backEnd = BackEndPreferences();
  SPN::SerializeableValue<bool> backEndValue;
  bool sideBySide = false;
  if (backEnd->GetSerializeableValue(SPN::kPrefsMediaCacheFilesSideBySide, backEndValue)) {
    sideBySide = backEndValue.Get();
  } else {
    preferences.mAppPrefs->GetBool(kCacheSideBySideKey, sideBySide);
    WriteBackEndBool(*backEnd, SPN::kPrefsMediaCacheFilesSideBySide, sideBySide);
  }
  preferences.mAppPrefs->SetBool(kCacheSideBySideKey, sideBySide);
}

bool CPreferences::GetIncludeCaptionsOnImport() {
  bool include;
  if (mAppPrefs != nullptr && mAppPrefs->GetBool(kIncludeCaptionsOnImport, include)) return include;
  WriteBackEndBool(*BackEndPreferences(), SPN::kPrefsCaptioningEnableScanningOnImport, true);
  return true;
}

void CPreferences::SetIncludeCaptionsOnImport(bool include) {
  WriteBackEndBool(*BackEndPreferences(), SPN::kPrefsCaptioningEnableScanningOnImport, include);
  if (mAppPrefs != nullptr) mAppPrefs->SetBool(kIncludeCaptionsOnImport, include);
}

bool CPreferences::IsXMPExportDisabled() {
  unsigned int options = kDefaultXMPExportOptions;
  if (const qelcore::proplist::PropList* group = GetInstance().mAppPrefs) group->GetUInt(kXMPExportOptions, options);
  return (options & 3u) == 0;
}

}  // namespace OZR::foundation
