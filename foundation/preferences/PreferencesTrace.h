#pragma once

#include <string_view>

namespace OZR::foundation {

// Traces under "OZR" why preferences or a credential could not be read, stored
// or protected. `reason` names files, keys and causes, never a value.
void TracePreferencesProblem(std::string_view reason);

}  // namespace OZR::foundation
