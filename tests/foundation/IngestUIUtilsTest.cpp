/*
 * Checks the format text and tool tip that are built from a preset's ingest settings. IngestPreset
 * wraps an IngestSettings in a preset, and AllOn supplies settings with every part switched on,
 * from which the tests turn parts off or clear paths. Most expectations are the English defaults
 * carried in the localization keys themselves, after the equals sign; the last test loads other
 * translations to show that the texts are looked up rather than fixed. Presets that are empty or
 * not for ingest must give empty texts.
 */
#include <string_view>

#include <ScopedTranslations.h>
#include <gtest/gtest.h>

#include <Kiln/SimplePreset.h>
#include <ozr/foundation/OZRIngestUIUtils.h>
#include <qelcore/config/Localizer.h>
#include <qelcore/utility/Unicode.h>

namespace {

namespace IngestUIUtils = OZR::foundation::IngestUIUtils;
using Kiln::IngestSettings;
using OZR::foundation::UString;

// The name and suppressesPresetNameSuffix are what set this preset apart from the one in
// NonIngestAndEmptyPresetsGiveEmptyTexts, which carries the same ingest settings yet yields no
// text.
TRN::InterfaceRef<Kiln::IPreset> IngestPreset(const IngestSettings& settings, bool hasEncodeSettings = true) {
  Kiln::SimplePresetValues values;
  values.name = u"Ingest preset";
  values.suppressesPresetNameSuffix = true;
  values.ingestSettings = settings;
  values.hasEncodeSettings = hasEncodeSettings;
  return Kiln::SimplePreset::Create(values);
}

// The destinations appear in the tool tip as full paths, while the two template paths are cut to
// their file names: "/home/u/Templates/Shoot.xmp" shows as "Shoot.xmp".
IngestSettings AllOn() {
  IngestSettings settings;
  settings.copyEnabled = true;
  settings.copyDestination = u"/Volumes/Backup";
  settings.transcodeEnabled = true;
  settings.transcodeDestination = u"/Volumes/Proxies";
  settings.presetName = u"ProRes Proxy";
  settings.formatName = u"QuickTime";
  settings.renameEnabled = true;
  settings.metadataPresetPath = u"/home/u/Templates/Shoot.xmp";
  settings.metadataEnabled = true;
  settings.renamePresetPath = u"/home/u/Presets/Day 1.ingestrename";
  return settings;
}

TEST(IngestUIUtilsTest, KeysAreSpelledAsTheHostExpects) {
  // The part after the equals sign is the default text, and its spaces count: "Copy to " ends in
  // one because the destination is appended directly, and " (@0)" starts with one to part it from
  // the word before.
  const struct {
    const char* constant;
    std::string_view key;
  } keys[] = {
      {IngestUIUtils::kZIngest_FormatName, "$$$/OZR/Foundation/Ingest/FormatName=Ingest"},
      {IngestUIUtils::kZIngest_FormatPlusEncodeParen, "$$$/OZR/Foundation/Ingest/FormatPlusEncodeParen= (@0)"},
      {IngestUIUtils::kZIngest_FormatPlusPresetParen, "$$$/OZR/Foundation/Ingest/FormatPlusPresetParen= (@0)"},
      {IngestUIUtils::kZIngest_CopyTo, "$$$/OZR/Foundation/Ingest/CopyTo=Copy to "},
      {IngestUIUtils::kZIngest_TranscodeTo, "$$$/OZR/Foundation/Ingest/TranscodeTo=Transcode to "},
      {IngestUIUtils::kZIngest_Metadata, "$$$/OZR/Foundation/Ingest/Metadata=Metadata: "},
      {IngestUIUtils::kZIngest_Rename, "$$$/OZR/Foundation/Ingest/Rename=Rename: "},
      {IngestUIUtils::kZIngest_CommaSpaceDelimiter, "$$$/OZR/Foundation/Ingest/CommaSpaceDelimiter=, "},
      {IngestUIUtils::kZIngest_NoPresetSelected, "$$$/OZR/Foundation/Ingest/NoPresetSelected=<None>"},
      {IngestUIUtils::kZIngest_MD5Comparison, "$$$/OZR/Foundation/Ingest/MD5Comparison=MD5 comparison"},
      {IngestUIUtils::kZIngest_FileSizeComparison, "$$$/OZR/Foundation/Ingest/FileSizeComparison=File size comparison"},
      {IngestUIUtils::kZIngest_ContentsComparison,
       "$$$/OZR/Foundation/Ingest/ContentsComparison=Bit-by-bit comparison"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    // Both sides are compared as characters; the constants are plain pointers, whose addresses
    // would say nothing about the spelling.
    EXPECT_EQ(std::string_view(k.constant), k.key);
  }
}

TEST(IngestUIUtilsTest, FormatString) {
  IngestSettings settings = AllOn();
  EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(IngestPreset(settings)), u"Ingest (QuickTime)");
  // Without encode settings the parenthesis is left out altogether, even though a format name is
  // set. An empty name with encode settings, checked next, still gets its parentheses.
  EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(IngestPreset(settings, false)), u"Ingest");
  settings.formatName.clear();
  EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(IngestPreset(settings)), u"Ingest ()");
  // The format name is inserted once, not searched for placeholders again.
  settings.formatName = u"@0 MXF";
  EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(IngestPreset(settings)), u"Ingest (@0 MXF)");
}

TEST(IngestUIUtilsTest, ToolTip) {
  // Copy and transcode take a line each, and transcoding adds a line with the format and preset
  // name. Metadata and rename share the last line, parted by the comma delimiter.
  const UString allOnTip =
      u"Copy to /Volumes/Backup\nTranscode to /Volumes/Proxies\nQuickTime (ProRes Proxy)\n"
      u"Metadata: Shoot.xmp, Rename: Day 1.ingestrename";
  // The line for metadata and rename brings its own newline in front, even when nothing stands
  // above it, so rename alone gives "\nRename: ..." with an empty first line. Copy or transcode on
  // its own has no newline before or after it, and with all four parts off the text is empty.
  const struct {
    const char* name;
    bool copy, transcode, metadata, rename;
    bool withFiles;
    UString expected;
  } cases[] = {
      {"all four parts", true, true, true, true, true, allOnTip},
      {"only rename, no file", false, false, false, true, false, u"\nRename: <None>"},
      {"only rename, with file", false, false, false, true, true, u"\nRename: Day 1.ingestrename"},
      {"nothing", false, false, false, false, true, u""},
      {"only copy", true, false, false, false, true, u"Copy to /Volumes/Backup"},
      {"transcode without copy", false, true, false, false, true,
       u"Transcode to /Volumes/Proxies\nQuickTime (ProRes Proxy)"},
      {"only metadata", false, false, true, false, true, u"\nMetadata: Shoot.xmp"},
      {"metadata without template", false, false, true, false, false, u"\nMetadata: <None>"},
      {"copy and rename", true, false, false, true, true, u"Copy to /Volumes/Backup\nRename: Day 1.ingestrename"},
      {"metadata and rename, no files", false, false, true, true, false, u"\nMetadata: <None>, Rename: <None>"},
      {"copy, transcode, metadata", true, true, true, false, true,
       u"Copy to /Volumes/Backup\nTranscode to /Volumes/Proxies\nQuickTime (ProRes Proxy)\nMetadata: Shoot.xmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from AllOn in each row keeps the paths and names of switched-off parts filled in,
    // so a row also shows that the flags, not the presence of a value, decide what appears.
    IngestSettings settings = AllOn();
    settings.copyEnabled = c.copy;
    settings.transcodeEnabled = c.transcode;
    settings.metadataEnabled = c.metadata;
    settings.renameEnabled = c.rename;
    // Only the template paths are cleared. A part that is switched on without its path is still
    // listed, with "<None>" in place of the file name.
    if (!c.withFiles) {
      settings.metadataPresetPath.clear();
      settings.renamePresetPath.clear();
    }
    EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(IngestPreset(settings)), c.expected);
    // Encode settings do not change the tool tip.
    EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(IngestPreset(settings, false)), c.expected);
  }
}

TEST(IngestUIUtilsTest, NonIngestAndEmptyPresetsGiveEmptyTexts) {
  // The ingest settings are fully on here, so the empty texts come from the kind of preset and not
  // from missing settings.
  Kiln::SimplePresetValues values;
  values.ingestSettings = AllOn();
  values.hasEncodeSettings = true;
  const TRN::InterfaceRef<Kiln::IPreset> encodingPreset = Kiln::SimplePreset::Create(values);
  EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(encodingPreset), u"");
  EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(encodingPreset), u"");
  // A reference that holds no preset must be accepted and give empty texts too.
  const TRN::InterfaceRef<Kiln::IPreset> empty;
  EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(empty), u"");
  EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(empty), u"");
}

TEST(IngestUIUtilsTest, EveryTextGoesThroughTheLocalizer) {
  const ozr::testing::ScopedTranslations translations;
  // One key and text to a line, with the trailing spaces part of the text. The two parenthesis
  // patterns get different brackets, so a mix-up of the keys would show: the format text needs
  // "[QuickTime]" and the tool tip "<ProRes Proxy>".
  qelcore::config::Localizer::Get().LoadTranslations(
      "$$$/OZR/Foundation/Ingest/FormatName=Aufnahme\n"
      "$$$/OZR/Foundation/Ingest/FormatPlusEncodeParen= [@0]\n"
      "$$$/OZR/Foundation/Ingest/FormatPlusPresetParen= <@0>\n"
      "$$$/OZR/Foundation/Ingest/CopyTo=Kopieren nach \n"
      "$$$/OZR/Foundation/Ingest/TranscodeTo=Umwandeln nach \n"
      "$$$/OZR/Foundation/Ingest/Metadata=Metadaten: \n"
      "$$$/OZR/Foundation/Ingest/Rename=Umbenennen: \n"
      "$$$/OZR/Foundation/Ingest/CommaSpaceDelimiter=; \n"
      "$$$/OZR/Foundation/Ingest/NoPresetSelected=<Keine>\n");
  IngestSettings settings = AllOn();
  EXPECT_EQ(IngestUIUtils::MakeIngestFormatString(IngestPreset(settings)), u"Aufnahme [QuickTime]");
  EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(IngestPreset(settings)),
            u"Kopieren nach /Volumes/Backup\nUmwandeln nach /Volumes/Proxies\nQuickTime <ProRes Proxy>\n"
            u"Metadaten: Shoot.xmp; Umbenennen: Day 1.ingestrename");
  // Leaves rename as the one part switched on and takes its path away, which brings out the
  // translated "<Keine>"; no other check in this test reaches that key.
  settings.renamePresetPath.clear();
  settings.metadataEnabled = false;
  settings.copyEnabled = settings.transcodeEnabled = false;
  EXPECT_EQ(IngestUIUtils::MakeIngestToolTip(IngestPreset(settings)), u"\nUmbenennen: <Keine>");
}

}  // namespace
