#include "PreferencesTrace.h"

#include <string>

#include <qelcore/debug/Trace.h>

namespace OZR::foundation {
namespace {

void TraceUnderOZR(std::string_view text) {
  if (qelcore::debug::TraceEnabled("OZR", 1, true)) qelcore::debug::Trace(std::string("OZR: ").append(text));
}

}  // namespace

void TracePreferencesProblem(std::string_view reason) { TraceUnderOZR(reason); }

void TracePreferencesChange(std::string_view change) { TraceUnderOZR(change); }

}  // namespace OZR::foundation
