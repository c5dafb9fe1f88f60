#include <Dropkit/CodecInstaller.h>

#include <mutex>
#include <utility>

#include <Dropkit/MarkerFileCodecInstaller.h>

namespace Dropkit {
namespace {

// The installer slot. Readers copy the pointer under the lock and call the
// installer outside it, so a slow installation blocks no one else.
struct InstallerSlot {
  std::mutex mutex;
  std::shared_ptr<CodecInstaller> installer;
};

InstallerSlot& Slot() {
  static InstallerSlot slot;
  return slot;
}

}  // namespace

CodecInstaller::~CodecInstaller() = default;

void SetCodecInstaller(std::shared_ptr<CodecInstaller> installer) {
  InstallerSlot& slot = Slot();
  std::shared_ptr<CodecInstaller> previous;
  {
    std::lock_guard lock(slot.mutex);
    previous = std::exchange(slot.installer, std::move(installer));
  }
  // `previous` is dropped here, outside the lock.
}

std::shared_ptr<CodecInstaller> GetCodecInstaller() {
  InstallerSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  if (!slot.installer) slot.installer = std::make_shared<MarkerFileCodecInstaller>();
  return slot.installer;
}

bool CodecInstalled(InstallableCodecID codec) { return GetCodecInstaller()->IsInstalled(codec); }

bool CheckInstallCodecFiles(InstallableCodecID codec) { return GetCodecInstaller()->CheckInstallFiles(codec); }

}  // namespace Dropkit
