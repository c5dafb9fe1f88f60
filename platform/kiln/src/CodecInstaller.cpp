#include <Dropkit/CodecInstaller.h>

#include <utility>

#include <Dropkit/MarkerFileCodecInstaller.h>
#include <qelcore/utility/ServiceSlot.h>

namespace Dropkit {
namespace {

// The installer slot. Readers get a counted reference and call the installer
// outside the slot's lock, so a slow installation blocks no one else.
qelcore::utility::ServiceSlot<CodecInstaller, std::shared_ptr>& InstallerSlot() {
  static qelcore::utility::ServiceSlot<CodecInstaller, std::shared_ptr> slot(
      []() -> std::shared_ptr<CodecInstaller> { return std::make_shared<MarkerFileCodecInstaller>(); });
  return slot;
}

}  // namespace

CodecInstaller::~CodecInstaller() = default;

void SetCodecInstaller(std::shared_ptr<CodecInstaller> installer) { InstallerSlot().Set(std::move(installer)); }

std::shared_ptr<CodecInstaller> GetCodecInstaller() { return InstallerSlot().Get(); }

bool CodecInstalled(InstallableCodecID codec) { return GetCodecInstaller()->IsInstalled(codec); }

bool CheckInstallCodecFiles(InstallableCodecID codec) { return GetCodecInstaller()->CheckInstallFiles(codec); }

}  // namespace Dropkit
