/*
 * Decides whether a trace category is on at a given level, and passes lines to a sink. The levels
 * sit in a map behind a shared mutex. Trace checks no level itself, so filtering with TraceEnabled
 * is up to the caller. Changes of level raise a counter, which lets a caller notice that an answer
 * it kept may be out of date.
 */
#include <qelcore/debug/Trace.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <qelcore/threads/SharedMutex.h>
#include <qelcore/utility/ServiceSlot.h>

namespace qelcore::debug {
namespace {

using Sink = std::function<void(std::string_view)>;

void WriteToStandardError(std::string_view line) {
  std::string text(line);
  // The line feed is added first so that the whole line goes out in one fwrite call.
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
}

struct TraceSettings {
  std::atomic<std::int32_t> changeCount{0};
  threads::SharedMutex mutex;
  std::map<std::string, int, std::less<>> levels QEL_GUARDED_BY(mutex);
};

// Never destroyed, so that code running at exit may still trace.
TraceSettings& Settings() {
  static TraceSettings* const settings = new TraceSettings();
  return *settings;
}

// The sink the host installed; empty until then (and again once it installs
// an empty function): the default sink is made then.
utility::ServiceSlot<const Sink, std::shared_ptr>& SinkSlot() {
  static utility::ServiceSlot<const Sink, std::shared_ptr> slot(
      []() -> std::shared_ptr<const Sink> { return std::make_shared<const Sink>(WriteToStandardError); });
  return slot;
}

}  // namespace

bool TraceEnabled(const char* category, int level, bool useCatchAll) {
  TraceSettings& settings = Settings();
  threads::ReaderLock lock(settings.mutex);
  auto found = settings.levels.find(std::string_view(category));
  // The category's own entry beats the catch-all: a category set to 0 stays off even when the
  // catch-all is at 5.
  if (found == settings.levels.end()) {
    if (!useCatchAll) return false;
    found = settings.levels.find(kAllCategories);
    if (found == settings.levels.end()) return false;
  }
  // Levels below 1 are asked as 1, so a stored 0 means off even for a request at level 0.
  return found->second >= std::max(level, 1);
}

void Trace(std::string_view line) {
  // This shared pointer keeps the sink alive during the call, even if SetTraceSink replaces it
  // meanwhile.
  const std::shared_ptr<const Sink> sink = SinkSlot().Get();
  (*sink)(line);
}

std::int32_t TraceChangeCount() noexcept { return Settings().changeCount.load(std::memory_order_acquire); }

void SetTraceLevel(std::string_view category, int level) {
  TraceSettings& settings = Settings();
  threads::WriterLock lock(settings.mutex);
  const auto [entry, inserted] = settings.levels.try_emplace(std::string(category), level);
  if (!inserted) {
    // Setting the same level again leaves the counter alone, so kept answers stay valid.
    if (entry->second == level) return;
    entry->second = level;
  }
  // Raised after the map has changed and before the lock is released, so whoever sees the new
  // count and then asks TraceEnabled gets the new level.
  settings.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

void SetTraceSink(Sink sink) { SinkSlot().Set(sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr); }

}  // namespace qelcore::debug
