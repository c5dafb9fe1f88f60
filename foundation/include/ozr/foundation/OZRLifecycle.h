#pragma once

#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRTypes.h>

// Start-up and shut-down of the library, and the application's identity.
//
// A host calls InitQELCore once, then Initialize before any other entry point
// and Terminate when it is done. Initialize and Terminate are counted, so that
// several components of one process may each start and stop the library: the
// first Initialize loads the preferences, brings the media-cache placement in
// line with the media back end and creates the shared async executor (which
// makes the calling thread the core layer's main thread, so hosts make the
// first call on their user-interface thread); the matching last Terminate
// saves changed preferences, releases both and forgets the system preferences
// folder it found, so that a later first Initialize starts from the
// environment as it is then. Calls in between only count.
namespace OZR::foundation {

OZR_FOUNDATION_API extern const UString kOZRApplicationName;             // "Ozrin"
OZR_FOUNDATION_API extern const UString kOZRApplicationVersion;          // "11.1.2"
OZR_FOUNDATION_API extern const UString kOZRApplicationInternalVersion;  // "11.0"

// Counted start-up; safe from any thread (one process-wide recursive mutex
// serialises start-up and shut-down, so start-up code may call back into the
// library). An exception from a start-up step reaches the caller with the
// count as it was and nothing of the start-up left behind, so the caller does
// not pair that call with a Terminate and the next Initialize starts afresh.
OZR_FOUNDATION_API void Initialize();

// Counted shut-down; safe from any thread. A Terminate without an Initialize
// still pending does nothing, so an unpaired call cannot keep the library from
// starting again. Exceptions from the shut-down steps reach the caller.
OZR_FOUNDATION_API void Terminate();

// Hands the application's identity to the core layer's configuration: client
// name, version and internal version, the company "Velmora", build number
// "BUILD" and patch number "2". Called by the host before anything that reads
// them, in particular before the first preferences access.
OZR_FOUNDATION_API void InitQELCore();

OZR_FOUNDATION_API unsigned int MajorVersion();  // 11
OZR_FOUNDATION_API unsigned int MinorVersion();  // 1
// The minor version that goes with the preferences: 0, not MinorVersion().
OZR_FOUNDATION_API unsigned int MinorVersionForPreferences();

// The main window's title, "Ozrin VQ 2017"; the same object on every call. The
// first call fills it without a lock, so it is made from the main thread.
OZR_FOUNDATION_API const UString& GetMainWindowName();

}  // namespace OZR::foundation
