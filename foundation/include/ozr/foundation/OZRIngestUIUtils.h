#pragma once

#include <TRN/InterfaceRef.h>

#include <Kiln/IPreset.h>
#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRTypes.h>

// Texts that describe an ingest preset: a preset that copies and/or transcodes
// incoming media and may apply a metadata template and a rename preset.
namespace OZR::foundation::IngestUIUtils {

// The localisation keys of every ingest text, exported so that the host shows
// the same wording. The three comparison keys are for the host only.
OZR_FOUNDATION_API extern const char* const kZIngest_FormatName;
OZR_FOUNDATION_API extern const char* const kZIngest_FormatPlusEncodeParen;
OZR_FOUNDATION_API extern const char* const kZIngest_FormatPlusPresetParen;
OZR_FOUNDATION_API extern const char* const kZIngest_CopyTo;
OZR_FOUNDATION_API extern const char* const kZIngest_TranscodeTo;
OZR_FOUNDATION_API extern const char* const kZIngest_Metadata;
OZR_FOUNDATION_API extern const char* const kZIngest_Rename;
OZR_FOUNDATION_API extern const char* const kZIngest_CommaSpaceDelimiter;
OZR_FOUNDATION_API extern const char* const kZIngest_NoPresetSelected;
OZR_FOUNDATION_API extern const char* const kZIngest_MD5Comparison;
OZR_FOUNDATION_API extern const char* const kZIngest_FileSizeComparison;
OZR_FOUNDATION_API extern const char* const kZIngest_ContentsComparison;

// The one-line format label of an ingest preset: "Ingest", followed by
// " (<format name>)" when the preset has encode settings. Empty for an empty
// reference or a preset that is not an ingest preset (one that does not
// suppress the preset-name suffix). Exceptions from the preset pass through.
OZR_FOUNDATION_API UString MakeIngestFormatString(const TRN::InterfaceRef<Kiln::IPreset>& preset);

// The multi-line tool tip of an ingest preset: the copy destination; the
// transcode destination, then the format and " (<preset name>)"; the metadata
// template's file name; the rename preset's file name ("<None>" for a template
// or rename preset not chosen). Only the parts the preset enables appear, and
// the text has no trailing line feed. Empty as for MakeIngestFormatString.
OZR_FOUNDATION_API UString MakeIngestToolTip(const TRN::InterfaceRef<Kiln::IPreset>& preset);

}  // namespace OZR::foundation::IngestUIUtils
