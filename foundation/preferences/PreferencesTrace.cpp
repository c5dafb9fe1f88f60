/*
 * Sends the preferences code's messages to the trace under one name and turns paths into text for
 * them.
 */
#include "PreferencesTrace.h"

#include <string>

#include <qelcore/debug/Trace.h>
#include <qelcore/utility/Unicode.h>

namespace OZR::foundation {
namespace {

void TraceUnderOZR(std::string_view text) {
  // Asked first, so that the text is joined only when the trace is on.
  if (qelcore::debug::TraceEnabled("OZR", 1, true)) qelcore::debug::Trace(std::string("OZR: ").append(text));
}

}  // namespace

std::string TraceText(const UString& path) {
  const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(path);
  return std::string(utf8.data(), utf8.size());
}

void TracePreferencesProblem(std::string_view reason) { TraceUnderOZR(reason); }

void TracePreferencesChange(std::string_view change) { TraceUnderOZR(change); }

}  // namespace OZR::foundation
