/*
 * Builds the localised label and tooltip that describe an ingest preset. Both public functions
 * first ask IsIngestPreset and return an empty string for an absent preset or one of another kind;
 * otherwise they read the preset's settings and append localised fragments in a fixed order. The
 * fragments carry their own spaces and punctuation, so the code adds only line breaks between
 * them.
 */
#include <ozr/foundation/OZRIngestUIUtils.h>

#include <qelcore/config/Localizer.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/utility/StringUtils.h>

namespace OZR::foundation::IngestUIUtils {

const char* const kZIngest_FormatName = "$$$/OZR/Foundation/Ingest/FormatName=Ingest";
// The leading space parts the parenthesis from the text before it, since the callers append it
// directly.
const char* const kZIngest_FormatPlusEncodeParen = "$$$/OZR/Foundation/Ingest/FormatPlusEncodeParen= (@0)";
const char* const kZIngest_FormatPlusPresetParen = "$$$/OZR/Foundation/Ingest/FormatPlusPresetParen= (@0)";
const char* const kZIngest_CopyTo = "$$$/OZR/Foundation/Ingest/CopyTo=Copy to ";
const char* const kZIngest_TranscodeTo = "$$$/OZR/Foundation/Ingest/TranscodeTo=Transcode to ";
const char* const kZIngest_Metadata = "$$$/OZR/Foundation/Ingest/Metadata=Metadata: ";
const char* const kZIngest_Rename = "$$$/OZR/Foundation/Ingest/Rename=Rename: ";
const char* const kZIngest_CommaSpaceDelimiter = "$$$/OZR/Foundation/Ingest/CommaSpaceDelimiter=, ";
const char* const kZIngest_NoPresetSelected = "$$$/OZR/Foundation/Ingest/NoPresetSelected=<None>";
const char* const kZIngest_MD5Comparison = "$$$/OZR/Foundation/Ingest/MD5Comparison=MD5 comparison";
const char* const kZIngest_FileSizeComparison = "$$$/OZR/Foundation/Ingest/FileSizeComparison=File size comparison";
const char* const kZIngest_ContentsComparison = "$$$/OZR/Foundation/Ingest/ContentsComparison=Bit-by-bit comparison";

namespace {

UString Localize(const char* key) { return qelcore::config::Localizer::Get().Localize(key); }

// The localised `key` with its "@0" filled by `value`.
UString LocalizeWith(const char* key, const UString& value) {
  return qelcore::utility::ReplaceInString(Localize(key), value);
}

// The file name of a chosen preset file, or the localised "<None>".
UString PresetFileName(const UString& path) {
  return path.empty() ? Localize(kZIngest_NoPresetSelected) : qelcore::filesupport::File(path).GetName();
}

// The null test comes first, so an absent preset is never called; both public functions rely on
// this before they dereference it.
bool IsIngestPreset(const TRN::InterfaceRef<Kiln::IPreset>& preset) {
  return preset && preset->SuppressesPresetNameSuffix();
}

}  // namespace

UString MakeIngestFormatString(const TRN::InterfaceRef<Kiln::IPreset>& preset) {
  if (!IsIngestPreset(preset)) return {};
  UString label = Localize(kZIngest_FormatName);
  if (!preset->HasEncodeSettings()) return label;
  // With the format name "H.264" the default texts give "Ingest (H.264)"; a preset without encode
  // settings has already returned plain "Ingest".
  label += LocalizeWith(kZIngest_FormatPlusEncodeParen, preset->GetIngestSettings().formatName);
  return label;
}

UString MakeIngestToolTip(const TRN::InterfaceRef<Kiln::IPreset>& preset) {
  if (!IsIngestPreset(preset)) return {};
  const Kiln::IngestSettings settings = preset->GetIngestSettings();
  UString tip;
  if (settings.copyEnabled) {
    tip += Localize(kZIngest_CopyTo);
    tip += settings.copyDestination;
  }
  if (settings.transcodeEnabled) {
    // With copying off, the transcode line opens the tooltip and needs no break before it.
    if (settings.copyEnabled) tip += u'\n';
    tip += Localize(kZIngest_TranscodeTo);
    tip += settings.transcodeDestination;
    tip += u'\n';
    tip += settings.formatName;
    // With destinations A and B, format F and preset P, copy and transcode together give three
    // lines: "Copy to A", "Transcode to B" and "F (P)".
    tip += LocalizeWith(kZIngest_FormatPlusPresetParen, settings.presetName);
  }
  // The metadata item always starts a line of its own; the rename item joins
  // it on that line when both are shown.
  if (settings.metadataEnabled) {
    tip += u'\n';
    tip += Localize(kZIngest_Metadata);
    tip += PresetFileName(settings.metadataPresetPath);
  }
  if (settings.renameEnabled) {
    // With both items on and an empty rename path, the line reads "Metadata: M, Rename: <None>"
    // for a metadata preset file M.
    tip += settings.metadataEnabled ? Localize(kZIngest_CommaSpaceDelimiter) : UString(u"\n");
    tip += Localize(kZIngest_Rename);
    tip += PresetFileName(settings.renamePresetPath);
  }
  return tip;
}

}  // namespace OZR::foundation::IngestUIUtils
