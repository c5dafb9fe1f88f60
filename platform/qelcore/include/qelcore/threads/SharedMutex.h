#pragma once

#include <shared_mutex>

#include <qelcore/threads/ThreadAnnotations.h>

namespace qelcore::threads {

// A std::shared_mutex that clang's thread-safety analysis knows as a lock
// (see ThreadAnnotations.h): readers take it shared with a ReaderLock, and
// writers exclusively with a WriterLock. A member marked
// QEL_GUARDED_BY(mutex_) may then be read under either and written only under
// a WriterLock. Otherwise it behaves as std::shared_mutex: not recursive, and
// not guaranteed to favour writers or readers.
class QEL_CAPABILITY("shared mutex") SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void Lock() QEL_ACQUIRE() { mutex_.lock(); }
  void Unlock() QEL_RELEASE() { mutex_.unlock(); }
  void LockShared() QEL_ACQUIRE_SHARED() { mutex_.lock_shared(); }
  void UnlockShared() QEL_RELEASE_SHARED() { mutex_.unlock_shared(); }

 private:
  std::shared_mutex mutex_;
};

// Holds a SharedMutex shared from construction to destruction. Used by one
// thread, on the stack.
class QEL_SCOPED_CAPABILITY ReaderLock {
 public:
  explicit ReaderLock(SharedMutex& mutex) QEL_ACQUIRE_SHARED(mutex) : mutex_(mutex) { mutex_.LockShared(); }
  ~ReaderLock() QEL_RELEASE() { mutex_.UnlockShared(); }
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

 private:
  SharedMutex& mutex_;
};

// Holds a SharedMutex exclusively from construction to destruction. Used by
// one thread, on the stack.
class QEL_SCOPED_CAPABILITY WriterLock {
 public:
  explicit WriterLock(SharedMutex& mutex) QEL_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~WriterLock() QEL_RELEASE() { mutex_.Unlock(); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  SharedMutex& mutex_;
};

}  // namespace qelcore::threads
