#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ozr::testing {

// Collects the debug trace lines while it lives: it is the trace's sink from
// its making until its end, when the default sink is back. Lines may arrive
// from any thread. One capture at a time.
//
// The trace settings are the process's, so levels set through the capture
// last only as long as it does: at its end each category it set is at level 0
// again (for the catch-all category the same as none).
class TraceCapture {
 public:
  // Collects whatever is traced; the trace levels stay as they are.
  TraceCapture();
  // Also enables `category` at level 1 (SetLevel).
  explicit TraceCapture(std::string_view category);
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Sets `category` to `level` until the capture ends.
  void SetLevel(std::string_view category, int level);

  // The lines collected so far, in the order they arrived.
  std::vector<std::string> Lines();
  // The same, forgetting them.
  std::vector<std::string> TakeLines();

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
  std::vector<std::string> categoriesSet_;
};

}  // namespace ozr::testing
