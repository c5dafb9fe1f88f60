#include <qelcore/threads/RecursiveMutexCondition.h>

namespace qelcore::threads {
namespace {

// The waiter's hold on the mutex, taken again with the label it had.
class RelabellingHold {
 public:
  explicit RelabellingHold(RecursiveMutex& mutex) : mutex_(mutex), label_(mutex.HolderLabel()) {}
  void lock() { mutex_.Lock(label_); }
  void unlock() { mutex_.Unlock(); }

 private:
  RecursiveMutex& mutex_;
  const char* const label_;
};

}  // namespace

RecursiveMutexCondition::RecursiveMutexCondition() = default;
RecursiveMutexCondition::~RecursiveMutexCondition() = default;

void RecursiveMutexCondition::NotifyAll() noexcept { condition_.notify_all(); }

void RecursiveMutexCondition::WaitForNotification(RecursiveMutex& mutex) {
  RelabellingHold hold(mutex);
  condition_.wait(hold);
}

}  // namespace qelcore::threads
