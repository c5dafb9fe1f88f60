/*
 * Gathers trace lines from any thread into one locked list, through a sink that points back at the
 * capture object.
 */
#include "TraceCapture.h"

#include <utility>

#include <qelcore/debug/Trace.h>

namespace ozr::testing {

TraceCapture::TraceCapture() {
  qelcore::debug::SetTraceSink([this](std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  });
}

TraceCapture::TraceCapture(std::string_view category) : TraceCapture() { SetLevel(category, 1); }

TraceCapture::~TraceCapture() {
  // The sink uses this object's mutex and list, so it is replaced before they are destroyed.
  qelcore::debug::SetTraceSink({});
  for (const std::string& category : categoriesSet_) qelcore::debug::SetTraceLevel(category, 0);
}

void TraceCapture::SetLevel(std::string_view category, int level) {
  categoriesSet_.emplace_back(category);
  qelcore::debug::SetTraceLevel(category, level);
}

std::vector<std::string> TraceCapture::Lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> TraceCapture::TakeLines() {
  std::lock_guard lock(mutex_);
  // Copying and emptying share one lock, so a line arriving meanwhile lands in the next result.
  return std::exchange(lines_, {});
}

}  // namespace ozr::testing
