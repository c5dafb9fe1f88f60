#pragma once

#include <qelcore/proplist/PropList.h>

namespace OZR::foundation {

// "XMPExportOptions" when a file has none: export on (bits 1 and 3 set).
inline constexpr unsigned int kDefaultXMPExportOptions = 10;

// Puts into the application group the default of every key that lacks a value
// of its type, in a fixed order; values already there stay. The two waiting
// times go together with their switches: "IdleTime" is set to 2.0 only when
// "StartWhenIdle" was missing, and "WatchFolderWaitTime" only when
// "WatchFolderWait" was, whether or not the time was there.
void ApplyPreferenceDefaults(qelcore::proplist::PropList& group);

}  // namespace OZR::foundation
