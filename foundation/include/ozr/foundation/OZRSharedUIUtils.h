#pragma once

#include <ozr/foundation/OZRFoundationExport.h>
#include <qelui/scribe/ColorRGBA.h>
#include <qelui/scribe/Scribe.h>

// Shared UI objects: one drawing object for measuring and drawing outside any
// particular view, and the colour of divider lines.
namespace OZR::foundation::AppUtils::SharedUIUtils {

// The shared drawing object, bound to the main window's draw supplier and a
// 1 x 1 surface of its own; made on the first call that can make it. Null when
// there is no main window yet, or it has no draw supplier, or the supplier
// gives no surface: nothing is kept then, so a later call tries again. The
// library owns the object (and its surface) until ReleaseSharedScribe.
// User-interface thread only (no lock).
OZR_FOUNDATION_API qelui::scribe::Scribe* GetSharedScribe();

// Destroys the shared drawing object and its surface; does nothing when there
// is none. The last Terminate calls it. User-interface thread only.
OZR_FOUNDATION_API void ReleaseSharedScribe();

// The divider colour: colour 4000000 of the toolkit's default theme, by value.
// Safe from any thread.
OZR_FOUNDATION_API qelui::scribe::ColorRGBA GetOZRDividerColor();

}  // namespace OZR::foundation::AppUtils::SharedUIUtils
