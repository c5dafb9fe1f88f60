#pragma once

#include <atomic>

#include <boost/thread/recursive_mutex.hpp>

#include <qelcore/Export.h>

namespace qelcore::threads {

// A mutex that the thread holding it may lock again; it is released when every
// Lock has been matched by an Unlock. Lock failures are those of the boost
// thread library (boost::lock_error, boost::thread_resource_error) and pass to
// the caller.
//
// Lock takes an optional label naming the call site (a string literal or other
// text that outlives the hold). The label of the outermost lock is kept while
// the mutex is held, so a debugger or a diagnostic can tell which code holds
// it; nested locks on the same thread do not replace it.
//
// lock(), unlock() and try_lock() make the mutex usable with std::lock_guard,
// std::unique_lock and boost::unique_lock. Only the holding thread may unlock.
class QELCORE_API RecursiveMutex {
 public:
  RecursiveMutex();
  ~RecursiveMutex();
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void Lock(const char* label = nullptr);
  // Locks if that is possible without waiting; returns whether it locked.
  bool TryLock(const char* label = nullptr);
  void Unlock();

  // The label of the holder's outermost lock; null while the mutex is free or
  // when the holder gave none. Safe from any thread (the answer may be stale
  // by the time the caller reads it).
  const char* HolderLabel() const noexcept { return holderLabel_.load(std::memory_order_acquire); }

  void lock() { Lock(); }
  bool try_lock() { return TryLock(); }
  void unlock() { Unlock(); }

 private:
  void Acquired(const char* label) noexcept;

  boost::recursive_mutex mutex_;
  // Written only by the holding thread, under mutex_.
  int depth_ = 0;
  std::atomic<const char*> holderLabel_{nullptr};
};

}  // namespace qelcore::threads
