#pragma once

#include <qelui/utility/OS_ResourceManager.h>

namespace OZR::foundation {

// The resource manager of this library's own module, made when the library is
// loaded (see ModuleResourceManager.cpp). Safe from any thread.
const qelui::utility::OS_ResourceManager& GetModuleResourceManager();

}  // namespace OZR::foundation
