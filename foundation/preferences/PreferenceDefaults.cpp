#include "PreferenceDefaults.h"

#include <ozr/foundation/OZRPreferenceKeys.h>
#include <ozr/foundation/OZRTypes.h>

namespace OZR::foundation {
namespace {

using qelcore::proplist::PropList;

// Each puts the default when the key has no value of the type; returns
// whether it did.
bool DefaultBool(PropList& group, const std::string& key, bool value) {
  bool present;
  if (group.GetBool(key, present)) return false;
  group.SetBool(key, value);
  return true;
}

void DefaultUInt(PropList& group, const std::string& key, unsigned int value) {
  unsigned int present;
  if (!group.GetUInt(key, present)) group.SetUInt(key, value);
}

void DefaultString(PropList& group, const std::string& key) {
  UString present;
  if (!group.GetString(key, present)) group.SetString(key, UString());
}

constexpr double kDefaultWaitSeconds = 2.0;

}  // namespace

void ApplyPreferenceDefaults(PropList& group) {
  DefaultBool(group, kWarnOnRemove, true);
  DefaultBool(group, kAppendPresetNameToFilename, false);
  DefaultBool(group, kIncrementOutputFilePath, true);
  DefaultBool(group, kRemoveOnExit, true);
  DefaultBool(group, kUseOutputFilePath, false);
  DefaultBool(group, kCacheSideBySideKey, false);
  if (DefaultBool(group, kStartWhenIdle, false)) group.SetDouble(kIdleTime, kDefaultWaitSeconds);
  DefaultBool(group, kIncludeSourceXMP, true);
  DefaultString(group, kTopLevelThinningTemplateFilePath);
  DefaultString(group, kPantryThinningTemplateFilePath);
  DefaultUInt(group, kXMPExportOptions, kDefaultXMPExportOptions);
  DefaultBool(group, kPrefKeyPlayChimeOnDoneEncode, false);
  DefaultBool(group, kPrefAutomateWatchFolderJob, true);
  DefaultBool(group, kPrefDisplayElapsedQueueTime, false);
  if (DefaultBool(group, kWatchFolderWait, true)) group.SetDouble(kWatchFolderWaitTime, kDefaultWaitSeconds);
}

}  // namespace OZR::foundation
