#include "PreferenceReads.h"

#include <ozr/foundation/OZRPreferences.h>

namespace OZR::foundation::AppUtils {

bool ReadBoolPreference(const std::string& key) {
  bool value = false;
  if (const qelcore::proplist::PropList* group = CPreferences::GetInstance().mAppPrefs) group->GetBool(key, value);
  return value;
}

UString ReadStringPreference(const std::string& key) {
  UString value;
  if (const qelcore::proplist::PropList* group = CPreferences::GetInstance().mAppPrefs) group->GetString(key, value);
  return value;
}

}  // namespace OZR::foundation::AppUtils
