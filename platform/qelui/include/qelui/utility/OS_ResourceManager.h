#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <qelui/Export.h>
#include <qelui/utility/ModuleResources.h>

namespace qelui::utility {

// The resources of one module, as the toolkit loads layouts and other data
// from them. Bound to its module for life; safe from any thread.
class QELUI_API OS_ResourceManager {
 public:
  explicit OS_ResourceManager(ModuleHandle module);
  ~OS_ResourceManager();
  OS_ResourceManager(const OS_ResourceManager&) = delete;
  OS_ResourceManager& operator=(const OS_ResourceManager&) = delete;

  ModuleHandle GetModule() const { return module_; }

  // The bytes of the module's resource of that type and name (letter case
  // ignored); nullopt when there is none.
  std::optional<std::string> LoadResource(std::string_view type, std::string_view name) const;

 private:
  const ModuleHandle module_;
};

}  // namespace qelui::utility
