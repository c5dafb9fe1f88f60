#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <qelcore/Export.h>

namespace qelcore::debug {

// The debug trace: lines of 8-bit text that code emits under a category (such
// as "OZR") at a level (1 the most important, higher numbers more detail),
// when the host has enabled that category up to that level. Lines go to a
// sink; the default sink writes them to standard error. Nothing is enabled
// until the host says so. Every function here is safe from any thread.
//
// Callers on hot paths keep the answer of TraceEnabled and ask again only
// when TraceChangeCount has moved, so a disabled trace costs one atomic read.

// The catch-all category: its level applies to every category that has no
// level of its own, for callers that ask with useCatchAll true.
inline constexpr std::string_view kAllCategories = "*";

// Whether `category` (not null) is traced at `level` (levels below 1 count
// as 1). A
// category's own level decides when it has one, also when that level is 0;
// otherwise, with useCatchAll true, the level of kAllCategories decides, and
// with useCatchAll false the category is off.
QELCORE_API bool TraceEnabled(const char* category, int level, bool useCatchAll);

// Hands one line to the sink, unchanged. The caller decides whether it is
// enabled (TraceEnabled) and ends it as it likes.
QELCORE_API void Trace(std::string_view line);

// A number that changes whenever a category's level changes; 0 until then.
QELCORE_API std::int32_t TraceChangeCount() noexcept;

// Host side.

// Enables `category` up to `level`; 0 disables it (and, for a category other
// than kAllCategories, keeps the catch-all level from applying to it).
QELCORE_API void SetTraceLevel(std::string_view category, int level);

// Where lines go from now on; an empty function restores the default sink,
// which writes each line to standard error in one write, adding a line feed
// when the line does not end with one. The sink may be called from several
// threads at once, and must not change the trace settings.
QELCORE_API void SetTraceSink(std::function<void(std::string_view)> sink);

}  // namespace qelcore::debug
