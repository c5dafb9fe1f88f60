/*
 * Holds the table of built-in presets, finds entries in it, describes them and makes Kiln presets
 * from them. The other functions work on entries of the one table that BuiltInPresets returns.
 * Each entry has two sides: MakeKilnPreset hands on the name, file type and audio values, while
 * PresetSummary reads the output settings.
 */
#include "BuiltInPresets.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <Kiln/SimplePreset.h>

namespace ozrin {
namespace {

// AAC stereo at 48 kHz, the sound of most presets.
media::AudioSettings StereoAac() {
  // The bit rate is in bits per second, so this is 192 kbit/s for both channels together. Each
  // call returns a fresh value, so a preset can change its copy without touching the others.
  return {.encoder = "aac", .codecName = "AAC", .sampleRate = 48000, .channels = 2, .bitRate = 192000};
}

// H.264 fitted into 1920 x 1080.
media::VideoSettings H264Full() {
  // With crf the encoder aims at an even quality and lets the bit rate follow the picture; a
  // higher number gives smaller files of lower quality.
  return {.encoder = "libx264",
          .codecName = "H.264",
          .width = 1920,
          .height = 1080,
          .pixelFormat = "yuv420p",
          .options = {{"preset", "veryfast"}, {"crf", "21"}}};
}

}  // namespace

// The table is built on the first call, once even when several threads call, and stays until the
// program ends. References and pointers to its entries therefore remain good.
const std::vector<BuiltInPreset>& BuiltInPresets() {
  using Kiln::MakeFourCharCode;
  // Order matters, as the first entry is the default. `audioChannels` and the channels in
  // `output.audio` are separate values that nothing compares, so change them together, as with the
  // two sixes of "Dolby-Surround". An entry for sound only leaves `video` out, like "AAC Audio".
  static const std::vector<BuiltInPreset> presets = {
      {.name = "H.264 1080p",
       .fileType = MakeFourCharCode("MPG4"),
       .audioFormat = MakeFourCharCode("aac "),
       .audioChannels = 2,
       .extension = u"mp4",
       .output = {.containerName = "MP4", .video = H264Full(), .audio = StereoAac()}},
      {.name = "HEVC-Master",
       .fileType = MakeFourCharCode("QHVC"),
       .audioFormat = MakeFourCharCode("aac "),
       .audioChannels = 2,
       .extension = u"mp4",
       .output = {.containerName = "MP4",
                  .video =
                      media::VideoSettings{
                          .encoder = "libx265",
                          .codecName = "HEVC",
                          .width = 1920,
                          .height = 1080,
                          .pixelFormat = "yuv420p",
                          .options = {{"preset", "ultrafast"}, {"crf", "22"}, {"x265-params", "log-level=error"}},
                          .codecTag = "hvc1",
                          .deepPixelFormat = "yuv420p10le"},
                  .audio = StereoAac()}},
      {.name = "ProRes 422 HQ",
       .fileType = MakeFourCharCode("MooV"),
       .audioFormat = MakeFourCharCode("lpcm"),
       .audioChannels = 2,
       .extension = u"mov",
       .output = {.containerName = "QuickTime movie",
                  .video = media::VideoSettings{.encoder = "prores_ks",
                                                .codecName = "ProRes 422 HQ",
                                                .width = 1920,
                                                .height = 1080,
                                                .pixelFormat = "yuv422p10le",
                                                .options = {{"profile", "hq"}}},
                  .audio = media::AudioSettings{.encoder = "pcm_s24le", .codecName = "PCM 24-bit"}}},
      {.name = "Dolby-Surround",
       .fileType = MakeFourCharCode("MPG4"),
       .audioFormat = MakeFourCharCode("DOLB"),
       .audioChannels = 6,
       .extension = u"mp4",
       .output = {.containerName = "MP4",
                  .video = H264Full(),
                  .audio =
                      media::AudioSettings{
                          .encoder = "ac3", .codecName = "Dolby Digital (AC-3)", .channels = 6, .bitRate = 448000}}},
      {.name = "AAC Audio",
       .fileType = MakeFourCharCode("M4A "),
       .audioFormat = MakeFourCharCode("aac "),
       .audioChannels = 2,
       .extension = u"m4a",
       .output = {.containerName = "MPEG-4 audio (M4A)", .audio = StereoAac()}},
  };
  return presets;
}

// Relies on the table having at least one entry.
const BuiltInPreset& DefaultPreset() { return BuiltInPresets().front(); }

const BuiltInPreset* FindBuiltInPreset(std::string_view name) {
  const auto equalIgnoringCase = [name](const BuiltInPreset& preset) {
    // This form of std::equal compares the lengths too, so "aac" does not find "AAC Audio", while
    // "hevc-master" finds "HEVC-Master".
    return std::equal(preset.name.begin(), preset.name.end(), name.begin(), name.end(), [](char a, char b) {
      // The casts are needed because std::tolower is undefined for negative values, which a plain
      // char may hold.
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
  };
  const auto& presets = BuiltInPresets();
  const auto found = std::find_if(presets.begin(), presets.end(), equalIgnoringCase);
  // Points into the static table, so the caller must not delete it. Of two names that differ only
  // in case, the earlier entry would be found.
  return found == presets.end() ? nullptr : &*found;
}

std::string PresetSummary(const BuiltInPreset& preset) {
  const media::OutputSettings& output = preset.output;
  std::string summary;
  // Each part brings its own comma and the container comes last, so a missing part leaves no stray
  // comma: "AAC Audio" gives "AAC audio 2 ch, MPEG-4 audio (M4A)".
  if (output.video)
    summary += output.video->codecName + " video " + std::to_string(output.video->width) + "x" +
               std::to_string(output.video->height) + ", ";
  if (output.audio) summary += output.audio->codecName + " audio " + std::to_string(output.audio->channels) + " ch, ";
  return summary + output.containerName;
}

TRN::InterfaceRef<Kiln::IPreset> MakeKilnPreset(const BuiltInPreset& preset) {
  Kiln::SimplePresetValues values;
  // Widens the name char by char, without decoding UTF-8, which is right only for ASCII names such
  // as those in the table.
  values.name = qelcore::UString(preset.name.begin(), preset.name.end());
  values.fileType = preset.fileType;
  values.hasEncodeSettings = true;
  // The map holds signed 32-bit values, hence the cast of the four-character code. The extension
  // and the output settings do not go into the Kiln preset.
  values.parameters = std::map<qelcore::UString, std::int32_t>{
      {u"VLMRAudioFormat", static_cast<std::int32_t>(preset.audioFormat)},
      {u"VLMRAudioNumChannels", preset.audioChannels},
  };
  return Kiln::SimplePreset::Create(std::move(values));
}

}  // namespace ozrin
