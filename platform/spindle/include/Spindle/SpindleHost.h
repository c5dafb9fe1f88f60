#pragma once

#include <Spindle/Export.h>
#include <Spindle/Spindle.h>
#include <TRN/InterfaceRef.h>

namespace SPN {

// Host side: installs the back end that GetSpindle returns from now on. An
// empty reference puts back a fresh built-in back end. References handed out
// earlier keep their object alive. Safe from any thread.
SPINDLE_API void SetSpindle(TRN::InterfaceRef<ISpindle> backEnd);

}  // namespace SPN
