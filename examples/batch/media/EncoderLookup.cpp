/*
 * Looks up encoders by name in the linked libavcodec and words the message for one that is
 * missing.
 */
#include "EncoderLookup.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace ozrin::media {
namespace {

std::string MissingMessage(const std::string& codecName, const char* kind, const std::string& encoder) {
  return "the " + codecName + " " + kind + " codec is missing: the media libraries have no encoder \"" + encoder + "\"";
}

}  // namespace

bool EncoderPresent(const std::string& encoder) { return avcodec_find_encoder_by_name(encoder.c_str()) != nullptr; }

// Video is checked before audio and the first miss returns, so one message names one codec even
// when both are missing. A kind that is not set is skipped.
std::string MissingCodecMessage(const OutputSettings& settings) {
  if (settings.video && !EncoderPresent(settings.video->encoder))
    return MissingMessage(settings.video->codecName, "video", settings.video->encoder);
  if (settings.audio && !EncoderPresent(settings.audio->encoder))
    return MissingMessage(settings.audio->codecName, "audio", settings.audio->encoder);
  return {};
}

}  // namespace ozrin::media
