/*
 * Maps each codec identifier to an encoder name and looks that name up in the media libraries.
 */
#include "LinkedCodecInstaller.h"

#include "media/EncoderLookup.h"

namespace ozrin {

const char* LinkedCodecInstaller::EncoderOf(Dropkit::InstallableCodecID codec) {
  switch (codec) {
    case Dropkit::InstallableCodecID::kDolbyAudio:
      return "ac3";
    case Dropkit::InstallableCodecID::kHEVCVideo:
      return "libx265";
  }
  return nullptr;
}

bool LinkedCodecInstaller::IsInstalled(Dropkit::InstallableCodecID codec) {
  const char* encoder = EncoderOf(codec);
  // An unknown identifier has no name, so it is not installed.
  return encoder && media::EncoderPresent(encoder);
}

}  // namespace ozrin
