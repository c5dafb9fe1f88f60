#pragma once

#include <string>
#include <string_view>

#include <ozr/foundation/OZRTypes.h>

namespace OZR::foundation {

// `path` as the text of a trace (UTF-8).
std::string TraceText(const UString& path);

// Traces under "OZR" why preferences or a credential could not be read, stored
// or protected. `reason` names files, keys and causes, never a value.
void TracePreferencesProblem(std::string_view reason);

// Traces under "OZR" what the store changed on disk by itself, such as a
// user's folder taken over from the name an earlier version gave it.
void TracePreferencesChange(std::string_view change);

}  // namespace OZR::foundation
