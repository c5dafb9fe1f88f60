#include <Dropkit/MarkerFileCodecInstaller.h>

#include <string>
#include <string_view>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/filesupport/ReplaceFileContents.h>
#include <qelcore/os/Files.h>
#include <qelcore/utility/Unicode.h>

namespace Dropkit {
namespace {

// The codec's name in its manifest, or nullptr for an unknown identifier.
const char* CodecName(InstallableCodecID codec) {
  switch (codec) {
    case InstallableCodecID::kDolbyAudio:
      return "Dolby audio";
    case InstallableCodecID::kHEVCVideo:
      return "HEVC video";
  }
  return nullptr;
}

// The first line of the manifest, which identifies the codec it records.
std::string ManifestHeader(InstallableCodecID codec) {
  return "codec=" + std::to_string(static_cast<std::int32_t>(codec));
}

std::string Manifest(InstallableCodecID codec) { return ManifestHeader(codec) + "\nname=" + CodecName(codec) + "\n"; }

}  // namespace

MarkerFileCodecInstaller::~MarkerFileCodecInstaller() = default;

qelcore::filesupport::Dir MarkerFileCodecInstaller::MarkerFolder() {
  return qelcore::filesupport::Dir(qelcore::filesupport::Dir::PrefDir(), u"Codecs");
}

qelcore::filesupport::File MarkerFileCodecInstaller::MarkerFile(InstallableCodecID codec) {
  return qelcore::filesupport::File(
      MarkerFolder(), qelcore::utility::AsciiToUTF16(std::to_string(static_cast<std::int32_t>(codec)) + ".installed"));
}

bool MarkerFileCodecInstaller::IsInstalled(InstallableCodecID codec) {
  if (!CodecName(codec)) return false;
  const qelcore::filesupport::File file = MarkerFile(codec);
  const qelcore::os::Expected<qelcore::os::FileBytes> marker = qelcore::os::ReadWholeFile(file.FullPath());
  if (!marker) return false;
  const std::string_view text = marker->View();
  return text.substr(0, text.find('\n')) == ManifestHeader(codec);
}

bool MarkerFileCodecInstaller::CheckInstallFiles(InstallableCodecID codec) {
  if (!CodecName(codec)) return false;
  if (IsInstalled(codec)) return true;
  try {
    MarkerFolder().Create();
    qelcore::filesupport::ReplaceFileContents(MarkerFile(codec), Manifest(codec));
  } catch (const qelcore::filesupport::path_exception&) {
    return false;
  }
  return true;
}

}  // namespace Dropkit
