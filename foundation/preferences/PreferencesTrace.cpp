#include "PreferencesTrace.h"

#include <string>

#include <qelcore/debug/Trace.h>

namespace OZR::foundation {

void TracePreferencesProblem(std::string_view reason) {
  if (qelcore::debug::TraceEnabled("OZR", 1, true)) qelcore::debug::Trace(std::string("OZR: ").append(reason));
}

}  // namespace OZR::foundation
