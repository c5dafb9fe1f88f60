#pragma once

#include <Spindle/Export.h>
#include <qelcore/utility/ImmutableString.h>

// Keys of the back end's own preferences (see IBackEndPreferences), interned
// at load time.
namespace SPN {

// bool: media-cache files are written beside their media instead of into the
// common cache folder.
SPINDLE_API extern const qelcore::utility::ImmutableString kPrefsMediaCacheFilesSideBySide;
// bool: imported media are scanned for embedded captions.
SPINDLE_API extern const qelcore::utility::ImmutableString kPrefsCaptioningEnableScanningOnImport;

}  // namespace SPN
