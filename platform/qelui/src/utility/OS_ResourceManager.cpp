/*
 * Looks up resources in the one module given at construction by passing each request to
 * FindModuleResource.
 */
#include <qelui/utility/OS_ResourceManager.h>

namespace qelui::utility {

OS_ResourceManager::OS_ResourceManager(ModuleHandle module) : module_(module) {}

OS_ResourceManager::~OS_ResourceManager() = default;

std::optional<std::string> OS_ResourceManager::LoadResource(std::string_view type, std::string_view name) const {
  return FindModuleResource(module_, type, name);
}

}  // namespace qelui::utility
