#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <Kiln/FourCharCode.h>
#include <Kiln/IPreset.h>
#include <TRN/InterfaceRef.h>
#include <qelcore/UString.h>

#include "media/OutputSettings.h"

namespace ozrin {

// One of the encoding presets that ozrin-batch carries: the plain values of a
// Kiln preset (name, exporter file type, audio format and channel count), the
// extension of the files it writes and what it writes (container, encoders
// and their settings).
struct BuiltInPreset {
  std::string name;
  Kiln::FourCharCode fileType;
  Kiln::FourCharCode audioFormat;
  int audioChannels;
  qelcore::UString extension;  // without the leading "."
  media::OutputSettings output;
};

// The built-in presets, the default one first.
const std::vector<BuiltInPreset>& BuiltInPresets();
const BuiltInPreset& DefaultPreset();
// The preset of that name, compared without regard to ASCII letter case;
// nullptr when there is none.
const BuiltInPreset* FindBuiltInPreset(std::string_view name);

// One line for --list-presets: "H.264 video 1920x1080, AAC audio 2 ch, MP4".
std::string PresetSummary(const BuiltInPreset& preset);

// A new Kiln preset with the values of `preset`: its name, its exporter file
// type, and the parameters "VLMRAudioFormat" and "VLMRAudioNumChannels".
TRN::InterfaceRef<Kiln::IPreset> MakeKilnPreset(const BuiltInPreset& preset);

}  // namespace ozrin
