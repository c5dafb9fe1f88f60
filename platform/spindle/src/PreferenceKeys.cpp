#include <Spindle/PreferenceKeys.h>

namespace SPN {

const qelcore::utility::ImmutableString kPrefsMediaCacheFilesSideBySide =
    qelcore::utility::ImmutableString::CreateStatic("MediaCore.MediaCache.FilesSideBySide");
const qelcore::utility::ImmutableString kPrefsCaptioningEnableScanningOnImport =
    qelcore::utility::ImmutableString::CreateStatic("MediaCore.Captioning.EnableScanningOnImport");

}  // namespace SPN
