/*
 * Wraps a mutex that its holder may lock again and publishes the label of the outermost hold.
 * depth_ changes only while the mutex is held; nested labels are ignored, and the last Unlock
 * clears the label before releasing.
 */
#include <qelcore/threads/RecursiveMutex.h>

namespace qelcore::threads {

RecursiveMutex::RecursiveMutex() = default;
RecursiveMutex::~RecursiveMutex() = default;

void RecursiveMutex::Lock(const char* label) {
  mutex_.lock();
  Acquired(label);
}

bool RecursiveMutex::TryLock(const char* label) {
  if (!mutex_.try_lock()) return false;
  Acquired(label);
  return true;
}

void RecursiveMutex::Unlock() {
  if (--depth_ == 0) holderLabel_.store(nullptr, std::memory_order_release);
  mutex_.unlock();
}

void RecursiveMutex::Acquired(const char* label) noexcept {
  if (depth_++ == 0) holderLabel_.store(label, std::memory_order_release);
}

}  // namespace qelcore::threads
