#include <ozr/foundation/OZRPreferenceKeys.h>

namespace OZR::foundation {

const std::string kApplicationGroupKey = "OZR";

const std::string kWarnOnRemove = "WarnOnRemove";
const std::string kAppendPresetNameToFilename = "AppendPresetNameToFilename";
const std::string kIncrementOutputFilePath = "IncrementOutputFilePath";
const std::string kRemoveOnExit = "RemoveOnExit";
const std::string kUseOutputFilePath = "UseOutputFilePath";
const std::string kCacheSideBySideKey = "CacheSideBySideKey";
const std::string kStartWhenIdle = "StartWhenIdle";
const std::string kIdleTime = "IdleTime";
const std::string kIncludeSourceXMP = "IncludeSourceXMP";
const std::string kTopLevelThinningTemplateFilePath = "TopLevelThinningTemplateFilePath";
const std::string kPantryThinningTemplateFilePath = "PantryThinningTemplateFilePath";
const std::string kXMPExportOptions = "XMPExportOptions";
const std::string kPrefKeyPlayChimeOnDoneEncode = "PrefKeyPlayChimeOnDoneEncode";
const std::string kPrefAutomateWatchFolderJob = "PrefAutomateWatchFolderJob";
const std::string kPrefDisplayElapsedQueueTime = "PrefDisplayElapsedQueueTime";
const std::string kWatchFolderWait = "WatchFolderWait";
const std::string kWatchFolderWaitTime = "WatchFolderWaitTime";

const std::string kOutputFilePath = "OutputFilePath";
const std::string kIncludeCaptionsOnImport = "IncludeCaptionsOnImport";
const std::string kMainWindowState = "MainWindowState";
const std::string kWindowPos = "WindowPos";
const std::string kSettingsWindowPos = "SettingsWindowPos";
const std::string kMetadataWindowPos = "MetadataWindowPos";
const std::string kLeft = "Left";
const std::string kTop = "Top";
const std::string kRight = "Right";
const std::string kBottom = "Bottom";

const std::string kVQDataListKey = "VQDataListKey";
const std::string kCurrentVQUserKey = "CurrentVQUserKey";
const std::string kVQUserLastLoginKey = "VQUserLastLoginKey";

const std::string kPresetPreference = "Preset Preference";
const std::string kAdvancedModeButtonState = "AdvancedModeButtonState";
const std::string kBrightnessLevel2 = "BrightnessLevel2";
const std::string kDefaultPresetFolder = "DefaultPresetFolder";
const std::string kDefaultWatchFolderPath = "DefaultWatchFolderPath";
const std::string kDisplayPreview = "DisplayPreview";
const std::string kEmbedSrcXMPKey = "EmbedSrcXMPKey";
const std::string kSEncoderClassID = "sEncoderClassID";
const std::string kSEncoderFileType = "sEncoderFileType";
const std::string kIndeterminateTimeBaseKey = "IndeterminateTimeBaseKey";
const std::string kBatchSaveLocation = "BatchSaveLocation";
const std::string kDelayStartTime = "DelayStartTime";
const std::string kDelayedStart = "DelayedStart";
const std::string kPrefEnableNativeSequenceRendering = "PrefEnableNativeSequenceRendering";
const std::string kPrefEnableParallelEncoding = "PrefEnableParallelEncoding";
const std::string kExportPresetApplyToAll = "ExportPresetApplyToAll";
const std::string kOuputFolderSaveLocation = "OuputFolderSaveLocation";
const std::string kWatchFolderInfoSaveLocation = "WatchFolderInfoSaveLocation";
const std::string kLastFormatClassID = "LastFormatClassID";
const std::string kLastFormatFileType = "LastFormatFileType";
const std::string kIngestPresetPreference = "Ingest Preset Preference";
const std::string kSLastSelectedPresetName = "sLastSelectedPresetName";
const std::string kSLastSelectedPresetType = "sLastSelectedPresetType";
const std::string kSOutputFileName = "sOutputFileName";
const std::string kPrefCurrentShortcutSetWin = "PrefCurrentShortcutSetWin";
const std::string kPrefMetadataDialogRect = "PrefMetadataDialogRect";
const std::string kPrefKeySectionsOpen = "PrefKeySectionsOpen";
const std::string kPrefKeySectionsQueuePercentage = "PrefKeySectionsQueuePercentage";
const std::string kPrefShortcutDialogRect = "PrefShortcutDialogRect";
const std::string kPrefOpenEncodingPreview = "PrefOpenEncodingPreview";
const std::string kPrefPresetSearchHistory = "PrefPresetSearchHistory";
const std::string kPrefPresetSearchSaved = "PrefPresetSearchSaved";
const std::string kPrefStopOnDecodeErrors = "PrefStopOnDecodeErrors";
const std::string kSyncClearOnExit = "SyncClearOnExit";
const std::string kSyncKeyboardShortcuts = "SyncKeyboardShortcuts";
const std::string kSyncPreferences = "SyncPreferences";
const std::string kSyncPresets = "SyncPresets";
const std::string kSyncPrompt = "SyncPrompt";
const std::string kSyncWorkspaces = "SyncWorkspaces";
const std::string kScratchDiskLocation = "ScratchDiskLocation";
const std::string kGeneral = "General";
const std::string kAddFolder = "AddFolder";
const std::string kSSelectedPreviewTabID = "sSelectedPreviewTabID";
const std::string kSSelectedTabID = "sSelectedTabID";
const std::string kSkipOfflineMediaSources = "SkipOfflineMediaSources";
const std::string kAppearanceCustomHighlights = "AppearanceCustomHighlights";
const std::string kWatchFolderLastFormatClassID = "WatchFolderLastFormatClassID";
const std::string kWatchFolderLastFormatFileType = "WatchFolderLastFormatFileType";
const std::string kWatchFolderLastPresetPref = "WatchFolderLastPresetPref";
const std::string kWatchFolderWaitTimeText = "WatchFolderWaitTimeText";
const std::string kWidthHeightConstraint = "WidthHeightConstraint";

}  // namespace OZR::foundation
