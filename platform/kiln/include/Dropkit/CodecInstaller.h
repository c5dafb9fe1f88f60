#pragma once

#include <memory>

#include <Dropkit/InstallableCodecID.h>
#include <Kiln/Export.h>

namespace Dropkit {

// Checks and installs the files of on-demand codecs. The process has one
// installer: a MarkerFileCodecInstaller unless the host installs its own with
// SetCodecInstaller. Implementations must be safe to call from any thread that
// encodes, since CodecInstalled and CheckInstallCodecFiles are.
class KILN_API CodecInstaller {
 public:
  virtual ~CodecInstaller();

  // True when every file of the codec is in place.
  virtual bool IsInstalled(InstallableCodecID codec) = 0;
  // Checks the codec's files and installs what is missing; true when the codec
  // is installed afterwards.
  virtual bool CheckInstallFiles(InstallableCodecID codec) = 0;

 protected:
  CodecInstaller() = default;
  CodecInstaller(const CodecInstaller&) = delete;
  CodecInstaller& operator=(const CodecInstaller&) = delete;
};

// Host side: makes `installer` the process's installer; an empty pointer brings
// back the default. Calls already running finish with the installer they
// started with.
KILN_API void SetCodecInstaller(std::shared_ptr<CodecInstaller> installer);

// The process's installer (never empty).
KILN_API std::shared_ptr<CodecInstaller> GetCodecInstaller();

// The process's installer's answers; any thread.
KILN_API bool CodecInstalled(InstallableCodecID codec);
KILN_API bool CheckInstallCodecFiles(InstallableCodecID codec);

}  // namespace Dropkit
