// Module resources on a system without a resource section: each module
// registers the resources compiled into it, at load, in a process-wide table.
// Which module an address lies in the system tells (posix/ModuleHandle.cpp).

#include <qelui/utility/ModuleResources.h>

#include <algorithm>
#include <vector>

#include <qelcore/threads/Mutex.h>

namespace qelui::utility {
namespace {

struct Resource {
  unsigned long long registration;
  ModuleHandle module;
  std::string type;
  std::string name;
  std::string_view bytes;
};

struct ResourceTable {
  qelcore::threads::Mutex mutex;
  unsigned long long lastRegistration QEL_GUARDED_BY(mutex) = 0;
  std::vector<Resource> resources QEL_GUARDED_BY(mutex);  // in order of registration
};

// Never destroyed: modules unregister from static destructors that may run
// after this file's.
ResourceTable& Table() {
  static ResourceTable* const table = new ResourceTable();
  return *table;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::optional<std::string> FindModuleResource(ModuleHandle module, std::string_view type, std::string_view name) {
  ResourceTable& table = Table();
  qelcore::threads::MutexLock lock(table.mutex);
  for (auto resource = table.resources.rbegin(); resource != table.resources.rend(); ++resource) {
    if (resource->module == module && EqualIgnoringAsciiCase(resource->type, type) &&
        EqualIgnoringAsciiCase(resource->name, name)) {
      return std::string(resource->bytes);
    }
  }
  return std::nullopt;
}

namespace {

unsigned long long Register(ModuleHandle module, std::string_view type, std::string_view name, std::string_view bytes) {
  ResourceTable& table = Table();
  qelcore::threads::MutexLock lock(table.mutex);
  const unsigned long long registration = ++table.lastRegistration;
  table.resources.push_back(Resource{registration, module, std::string(type), std::string(name), bytes});
  return registration;
}

}  // namespace

ScopedModuleResource::ScopedModuleResource(ModuleHandle module, std::string_view type, std::string_view name,
                                           std::string_view bytes)
    : registration_(Register(module, type, name, bytes)) {}

ScopedModuleResource::~ScopedModuleResource() {
  ResourceTable& table = Table();
  qelcore::threads::MutexLock lock(table.mutex);
  std::erase_if(table.resources, [this](const Resource& resource) { return resource.registration == registration_; });
}

}  // namespace qelui::utility
