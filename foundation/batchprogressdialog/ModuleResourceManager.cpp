#include "ModuleResourceManager.h"

#include <memory>

namespace OZR::foundation {
namespace {

std::unique_ptr<qelui::utility::OS_ResourceManager> moduleResourceManager;

// Binds the resource manager to this module when the library is attached to
// the process; a later attach replaces (and destroys) the earlier manager.
struct AttachToProcess {
  AttachToProcess() {
    moduleResourceManager = std::make_unique<qelui::utility::OS_ResourceManager>(
        qelui::utility::GetModuleHandleForAddress(&moduleResourceManager));
  }
} attachToProcess;

}  // namespace

const qelui::utility::OS_ResourceManager& GetModuleResourceManager() { return *moduleResourceManager; }

}  // namespace OZR::foundation
