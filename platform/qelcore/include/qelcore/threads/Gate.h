#pragma once

#include <condition_variable>

#include <qelcore/Export.h>
#include <qelcore/threads/Mutex.h>

namespace qelcore::threads {

// A gate that threads pass through once it is open and wait at while it is
// closed. Once opened it stays open for good: Open wakes every waiter and lets
// every later PassThrough return at once.
//
// Any thread may call Open and PassThrough. The gate must outlive its waiters;
// OpenOnceGate gives a holder that guarantees this.
class QELCORE_API Gate {
 public:
  explicit Gate(bool open);
  ~Gate();
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  void Open();

  // Returns true when the gate is open or opens within timeoutMs milliseconds,
  // false when the time-out passes first. A negative time-out (-1) waits
  // without limit; 0 only looks.
  bool PassThrough(int timeoutMs);

 private:
  Mutex mutex_;
  std::condition_variable opened_;
  bool open_ QEL_GUARDED_BY(mutex_);
};

}  // namespace qelcore::threads
