#pragma once

#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>

#include <Dropkit/CodecInstaller.h>
#include <Dropkit/InstallableCodecID.h>
#include <Kiln/Export.h>

namespace Dropkit {

// The default codec installer. It records each installed codec in a marker
// file under the user's configuration folder, "<PrefDir>/Codecs/<id>.installed",
// whose small manifest names the codec ("codec=1", "name=Dolby audio"); a
// codec counts as installed while its marker is there and names it, so the
// state survives a restart. Installing creates the folder when missing and
// writes the marker by replacing (a reader sees the whole manifest or none).
//
// The folder is located on every call, from the client identity current then.
// File errors are not thrown: IsInstalled answers false when the marker cannot
// be read, CheckInstallFiles false when it cannot be written. An identifier
// other than the known codecs is never installed. Any thread may call.
class KILN_API MarkerFileCodecInstaller final : public CodecInstaller {
 public:
  MarkerFileCodecInstaller() = default;
  ~MarkerFileCodecInstaller() override;

  bool IsInstalled(InstallableCodecID codec) override;
  bool CheckInstallFiles(InstallableCodecID codec) override;

  // "<PrefDir>/Codecs", where the markers are kept.
  static qelcore::filesupport::Dir MarkerFolder();
  // The marker file of `codec` in MarkerFolder().
  static qelcore::filesupport::File MarkerFile(InstallableCodecID codec);
};

}  // namespace Dropkit
