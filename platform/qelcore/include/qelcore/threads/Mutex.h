#pragma once

#include <mutex>

#include <qelcore/threads/ThreadAnnotations.h>

namespace qelcore::threads {

// A std::mutex that clang's thread-safety analysis knows as a lock, so that
// members marked QEL_GUARDED_BY(mutex_) are checked at compile time (see
// ThreadAnnotations.h). It is taken only through a MutexLock, which the
// analysis follows; otherwise it behaves as std::mutex: any thread may take
// it, it is not recursive, and only the thread that holds it releases it.
// Lock failures are those of std::mutex (std::system_error) and pass to the
// caller.
class QEL_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from construction to destruction, or until Unlock. Used by one
// thread, on the stack.
//
// A wait on a std::condition_variable goes through Native(): the condition
// releases the mutex while it waits and holds it again when the wait returns,
// so the analysis, which does not see inside the wait, still counts it held.
// A predicate given to the wait runs with the mutex held; mark its lambda
// QEL_REQUIRES(mutex_) when it reads guarded members. Not guaranteed: that
// the caller does not unlock through Native() (use Unlock, which the analysis
// sees).
class QEL_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) QEL_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() QEL_RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() QEL_RELEASE() { lock_.unlock(); }

  // The held lock, for std::condition_variable's waits only.
  std::unique_lock<std::mutex>& Native() noexcept { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace qelcore::threads
