#include <Spindle/PreferenceKeys.h>

namespace SPN {

const qelcore::utility::ImmutableString kPrefsMediaCacheFilesSideBySide =
    qelcore::utility::ImmutableString::CreateStatic("Spindle.MediaCache.FilesSideBySide");
const qelcore::utility::ImmutableString kPrefsCaptioningEnableScanningOnImport =
    qelcore::utility::ImmutableString::CreateStatic("Spindle.Captioning.EnableScanningOnImport");

}  // namespace SPN
