#pragma once

#include <Kiln/Export.h>

// The kind of application that hosts the encoder in this process. Layers above
// use it to decide whose name the application's folders carry: the encoder's
// own product name, or the name the host gives itself.
namespace KTZ {

enum class ApplicationType : int {
  // The encoder running as its own application; the default of every process.
  kStandaloneEncoder = 0,
  // The encoder embedded in a suite application that names its own folders
  // after the client name it hands to the core layer.
  kSuiteHostedEncoder = 8,
};

// The application type of this process: kStandaloneEncoder until a host sets
// another. Safe from any thread.
KILN_API ApplicationType GetApplicationType();

// Host side: declares the application type of this process. Any value of the
// underlying type is kept as given, so hosts of types not named above are
// represented too. Safe from any thread; readers see the new value at once.
KILN_API void SetApplicationType(ApplicationType type);

}  // namespace KTZ
