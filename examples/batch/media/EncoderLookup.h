#pragma once

#include <string>

#include "OutputSettings.h"

namespace ozrin::media {

// True when the linked media libraries carry the encoder of that name
// ("libx265", "prores_ks").
bool EncoderPresent(const std::string& encoder);

// Empty when the linked media libraries carry every encoder that `settings`
// needs; otherwise the message for the user that says which codec is missing
// ("the HEVC video codec is missing: the media libraries have no encoder
// \"libx265\"").
std::string MissingCodecMessage(const OutputSettings& settings);

}  // namespace ozrin::media
