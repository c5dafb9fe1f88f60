#pragma once

#include <Dropkit/CodecInstaller.h>

namespace ozrin {

// The codec installer of ozrin-batch: a codec is installed when the media
// libraries the program is linked with carry its encoder ("ac3" for the Dolby
// audio codec, "libx265" for the HEVC video codec). Nothing can be added to
// linked libraries, so CheckInstallFiles installs nothing and answers whether
// the codec is there; a job whose codec is missing then fails with a message
// naming it. Stateless; any thread.
class LinkedCodecInstaller final : public Dropkit::CodecInstaller {
 public:
  bool IsInstalled(Dropkit::InstallableCodecID codec) override;
  bool CheckInstallFiles(Dropkit::InstallableCodecID codec) override { return IsInstalled(codec); }

  // The encoder that stands for `codec`; nullptr for an identifier it does
  // not know.
  static const char* EncoderOf(Dropkit::InstallableCodecID codec);
};

}  // namespace ozrin
