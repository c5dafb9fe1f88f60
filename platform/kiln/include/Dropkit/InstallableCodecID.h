#pragma once

#include <cstdint>

namespace Dropkit {

// The codecs that are installed on demand; the numbers are part of the codec
// installer's interface.
enum class InstallableCodecID : std::int32_t {
  kDolbyAudio = 1,
  kHEVCVideo = 2,
};

}  // namespace Dropkit
