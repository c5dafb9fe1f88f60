/*
 * Blocks threads until a flag is set: Open sets it under the mutex and wakes all waiters, while
 * PassThrough waits without limit for a negative timeout and otherwise returns whether the gate
 * was open in time.
 */
#include <qelcore/threads/Gate.h>

#include <chrono>

namespace qelcore::threads {

Gate::Gate(bool open) : open_(open) {}
Gate::~Gate() = default;

void Gate::Open() {
  {
    MutexLock lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

bool Gate::PassThrough(int timeoutMs) {
  MutexLock lock(mutex_);
  const auto isOpen = [this]() QEL_REQUIRES(mutex_) { return open_; };
  if (timeoutMs < 0) {
    opened_.wait(lock.Native(), isOpen);
    return true;
  }
  return opened_.wait_for(lock.Native(), std::chrono::milliseconds(timeoutMs), isOpen);
}

}  // namespace qelcore::threads
