#pragma once

#include <string>

#include <ozr/foundation/OZRFoundationExport.h>

// The keys of the preferences. Each constant is named "k" followed by its key
// with blanks removed and the first letter in capitals ("Preset Preference" is
// kPresetPreference, "sEncoderClassID" kSEncoderClassID); the key text itself
// is what the preferences file holds, so it never changes.
namespace OZR::foundation {

// The application group: the child list of the user preferences that holds
// every key below except those of the accounts file.
OZR_FOUNDATION_API extern const std::string kApplicationGroupKey;  // "OZR"

// Keys that the store gives a default when a loaded file lacks them (see
// CPreferences), in the order the defaults are applied.
OZR_FOUNDATION_API extern const std::string kWarnOnRemove;
OZR_FOUNDATION_API extern const std::string kAppendPresetNameToFilename;
OZR_FOUNDATION_API extern const std::string kIncrementOutputFilePath;
OZR_FOUNDATION_API extern const std::string kRemoveOnExit;
OZR_FOUNDATION_API extern const std::string kUseOutputFilePath;
OZR_FOUNDATION_API extern const std::string kCacheSideBySideKey;
OZR_FOUNDATION_API extern const std::string kStartWhenIdle;
OZR_FOUNDATION_API extern const std::string kIdleTime;  // set only together with kStartWhenIdle
OZR_FOUNDATION_API extern const std::string kIncludeSourceXMP;
OZR_FOUNDATION_API extern const std::string kTopLevelThinningTemplateFilePath;
OZR_FOUNDATION_API extern const std::string kPantryThinningTemplateFilePath;
OZR_FOUNDATION_API extern const std::string kXMPExportOptions;
OZR_FOUNDATION_API extern const std::string kPrefKeyPlayChimeOnDoneEncode;
OZR_FOUNDATION_API extern const std::string kPrefAutomateWatchFolderJob;
OZR_FOUNDATION_API extern const std::string kPrefDisplayElapsedQueueTime;
OZR_FOUNDATION_API extern const std::string kWatchFolderWait;
OZR_FOUNDATION_API extern const std::string kWatchFolderWaitTime;  // set only together with kWatchFolderWait

// Keys of the application group without a default.
OZR_FOUNDATION_API extern const std::string kOutputFilePath;           // string
OZR_FOUNDATION_API extern const std::string kIncludeCaptionsOnImport;  // bool
OZR_FOUNDATION_API extern const std::string kMainWindowState;          // child list
// Child lists holding a window rectangle as the signed 32-bit integers kLeft,
// kTop, kRight and kBottom (edges in screen coordinates).
OZR_FOUNDATION_API extern const std::string kWindowPos;
OZR_FOUNDATION_API extern const std::string kSettingsWindowPos;
OZR_FOUNDATION_API extern const std::string kMetadataWindowPos;
OZR_FOUNDATION_API extern const std::string kLeft;
OZR_FOUNDATION_API extern const std::string kTop;
OZR_FOUNDATION_API extern const std::string kRight;
OZR_FOUNDATION_API extern const std::string kBottom;

// The accounts file: the child list kVQDataListKey holds the strings
// kCurrentVQUserKey (the current user's name) and kVQUserLastLoginKey.
OZR_FOUNDATION_API extern const std::string kVQDataListKey;
OZR_FOUNDATION_API extern const std::string kCurrentVQUserKey;
OZR_FOUNDATION_API extern const std::string kVQUserLastLoginKey;

// Keys of the application group that hosts read and write; the library itself
// does not. "OuputFolderSaveLocation" is spelt as files have always held it.
OZR_FOUNDATION_API extern const std::string kPresetPreference;
OZR_FOUNDATION_API extern const std::string kAdvancedModeButtonState;
OZR_FOUNDATION_API extern const std::string kBrightnessLevel2;
OZR_FOUNDATION_API extern const std::string kDefaultPresetFolder;
OZR_FOUNDATION_API extern const std::string kDefaultWatchFolderPath;
OZR_FOUNDATION_API extern const std::string kDisplayPreview;
OZR_FOUNDATION_API extern const std::string kEmbedSrcXMPKey;
OZR_FOUNDATION_API extern const std::string kSEncoderClassID;
OZR_FOUNDATION_API extern const std::string kSEncoderFileType;
OZR_FOUNDATION_API extern const std::string kIndeterminateTimeBaseKey;
OZR_FOUNDATION_API extern const std::string kBatchSaveLocation;
OZR_FOUNDATION_API extern const std::string kDelayStartTime;
OZR_FOUNDATION_API extern const std::string kDelayedStart;
OZR_FOUNDATION_API extern const std::string kPrefEnableNativeSequenceRendering;
OZR_FOUNDATION_API extern const std::string kPrefEnableParallelEncoding;
OZR_FOUNDATION_API extern const std::string kExportPresetApplyToAll;
OZR_FOUNDATION_API extern const std::string kOuputFolderSaveLocation;
OZR_FOUNDATION_API extern const std::string kWatchFolderInfoSaveLocation;
OZR_FOUNDATION_API extern const std::string kLastFormatClassID;
OZR_FOUNDATION_API extern const std::string kLastFormatFileType;
OZR_FOUNDATION_API extern const std::string kIngestPresetPreference;
OZR_FOUNDATION_API extern const std::string kSLastSelectedPresetName;
OZR_FOUNDATION_API extern const std::string kSLastSelectedPresetType;
OZR_FOUNDATION_API extern const std::string kSOutputFileName;
OZR_FOUNDATION_API extern const std::string kPrefCurrentShortcutSetWin;
OZR_FOUNDATION_API extern const std::string kPrefMetadataDialogRect;
OZR_FOUNDATION_API extern const std::string kPrefKeySectionsOpen;
OZR_FOUNDATION_API extern const std::string kPrefKeySectionsQueuePercentage;
OZR_FOUNDATION_API extern const std::string kPrefShortcutDialogRect;
OZR_FOUNDATION_API extern const std::string kPrefOpenEncodingPreview;
OZR_FOUNDATION_API extern const std::string kPrefPresetSearchHistory;
OZR_FOUNDATION_API extern const std::string kPrefPresetSearchSaved;
OZR_FOUNDATION_API extern const std::string kPrefStopOnDecodeErrors;
OZR_FOUNDATION_API extern const std::string kSyncClearOnExit;
OZR_FOUNDATION_API extern const std::string kSyncKeyboardShortcuts;
OZR_FOUNDATION_API extern const std::string kSyncPreferences;
OZR_FOUNDATION_API extern const std::string kSyncPresets;
OZR_FOUNDATION_API extern const std::string kSyncPrompt;
OZR_FOUNDATION_API extern const std::string kSyncWorkspaces;
OZR_FOUNDATION_API extern const std::string kScratchDiskLocation;
OZR_FOUNDATION_API extern const std::string kGeneral;
OZR_FOUNDATION_API extern const std::string kAddFolder;
OZR_FOUNDATION_API extern const std::string kSSelectedPreviewTabID;
OZR_FOUNDATION_API extern const std::string kSSelectedTabID;
OZR_FOUNDATION_API extern const std::string kSkipOfflineMediaSources;
OZR_FOUNDATION_API extern const std::string kAppearanceCustomHighlights;
OZR_FOUNDATION_API extern const std::string kWatchFolderLastFormatClassID;
OZR_FOUNDATION_API extern const std::string kWatchFolderLastFormatFileType;
OZR_FOUNDATION_API extern const std::string kWatchFolderLastPresetPref;
OZR_FOUNDATION_API extern const std::string kWatchFolderWaitTimeText;
OZR_FOUNDATION_API extern const std::string kWidthHeightConstraint;

}  // namespace OZR::foundation
