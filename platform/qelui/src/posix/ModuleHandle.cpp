#include <qelui/utility/ModuleResources.h>

#include <dlfcn.h>

namespace qelui::utility {

ModuleHandle GetModuleHandleForAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

}  // namespace qelui::utility
