#pragma once

#include <ozr/foundation/OZRPreferences.h>

namespace OZR::foundation {

// Brings "CacheSideBySideKey" of the application group in line with the media
// back end's media-cache placement: a value the back end holds wins; when it
// holds none, ours (false by default) is handed to it. Called once by the
// library's first Initialize, right after the preferences are loaded. Throws
// TRN::NullInterfaceException when the back end has no preferences interface.
void SynchronizeMediaCachePlacement(CPreferences& preferences);

}  // namespace OZR::foundation
