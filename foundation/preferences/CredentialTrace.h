#pragma once

#include <string_view>

namespace OZR::foundation {

// Traces under "OZR" why a credential could not be read, stored or protected.
// `reason` names files, credential names and causes, never a value.
void TraceCredentialFailure(std::string_view reason);

}  // namespace OZR::foundation
