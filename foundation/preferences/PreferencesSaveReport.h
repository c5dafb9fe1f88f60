#pragma once

#include <string>

#include <ozr/foundation/OZRFoundationExport.h>

// For the application's own tools, not part of the library's interface (the
// header is not installed): SaveCurrentPrefs is silent by design, and a tool
// that promises the user a saved value asks here whether it was.
namespace OZR::foundation::internal {

// Why the preferences store's last save failed, such as "cannot replace file
// '...': No space left on device" (a file and the system's reason, never a
// value); empty when that save wrote the file or had
// nothing to write. Main thread only, like the store.
OZR_FOUNDATION_API std::string LastPreferencesSaveFailure();

}  // namespace OZR::foundation::internal
