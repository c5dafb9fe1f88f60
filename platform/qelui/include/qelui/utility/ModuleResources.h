#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <qelui/Export.h>

namespace qelui::utility {

// A loaded module (the program or a shared library), named by the address at
// which it is loaded.
using ModuleHandle = const void*;

// The module that holds address (code or data); null if it lies in none.
QELUI_API ModuleHandle GetModuleHandleForAddress(const void* address);

// The resources that modules carry: blocks of bytes found by module, type and
// name, where type and name compare without regard to ASCII letter case. A
// module's resources are registered when it is loaded (the build compiles
// them into it, see ScopedModuleResource) and leave when it is unloaded.
// Safe from any thread.

// The bytes of a resource, copied; nullopt when the module has none of that
// type and name.
QELUI_API std::optional<std::string> FindModuleResource(ModuleHandle module, std::string_view type,
                                                        std::string_view name);

// Registers bytes (which must outlive it) as a resource of module for the
// object's life. A later registration of the same module, type and name stands
// in front of an earlier one until it goes.
class QELUI_API ScopedModuleResource {
 public:
  ScopedModuleResource(ModuleHandle module, std::string_view type, std::string_view name, std::string_view bytes);
  ~ScopedModuleResource();
  ScopedModuleResource(const ScopedModuleResource&) = delete;
  ScopedModuleResource& operator=(const ScopedModuleResource&) = delete;

 private:
  const unsigned long long registration_;
};

}  // namespace qelui::utility
