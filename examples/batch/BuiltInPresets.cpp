#include "BuiltInPresets.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <Kiln/SimplePreset.h>

namespace ozrin {

const std::vector<BuiltInPreset>& BuiltInPresets() {
  using Kiln::MakeFourCharCode;
  static const std::vector<BuiltInPreset> presets = {
      {"HEVC-Master", "HEVC video with stereo AAC audio; needs the HEVC codec", MakeFourCharCode("QHVC"),
       MakeFourCharCode("aac "), 2, u"mp4"},
      {"Dolby-Surround", "MPEG-4 with 5.1 Dolby audio; needs the Dolby audio codec", MakeFourCharCode("MPG4"),
       MakeFourCharCode("DOLB"), 6, u"mp4"},
      {"Mezzanine-MOV", "QuickTime movie with stereo PCM audio", MakeFourCharCode("MooV"), MakeFourCharCode("lpcm"), 2,
       u"mov"},
      {"Stereo-WAV", "Stereo PCM audio", MakeFourCharCode("WAVE"), MakeFourCharCode("lpcm"), 2, u"wav"},
  };
  return presets;
}

const BuiltInPreset& DefaultPreset() { return BuiltInPresets().front(); }

const BuiltInPreset* FindBuiltInPreset(std::string_view name) {
  const auto equalIgnoringCase = [name](const BuiltInPreset& preset) {
    return std::equal(preset.name.begin(), preset.name.end(), name.begin(), name.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
  };
  const auto& presets = BuiltInPresets();
  const auto found = std::find_if(presets.begin(), presets.end(), equalIgnoringCase);
  return found == presets.end() ? nullptr : &*found;
}

TRN::InterfaceRef<Kiln::IPreset> MakeKilnPreset(const BuiltInPreset& preset) {
  Kiln::SimplePresetValues values;
  values.name = qelcore::UString(preset.name.begin(), preset.name.end());
  values.fileType = preset.fileType;
  values.hasEncodeSettings = true;
  values.parameters = std::map<qelcore::UString, std::int32_t>{
      {u"VLMRAudioFormat", static_cast<std::int32_t>(preset.audioFormat)},
      {u"VLMRAudioNumChannels", preset.audioChannels},
  };
  return Kiln::SimplePreset::Create(std::move(values));
}

std::string FourCharCodeText(Kiln::FourCharCode code) {
  return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
          static_cast<char>(code)};
}

}  // namespace ozrin
