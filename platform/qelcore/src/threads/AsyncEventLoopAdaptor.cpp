/*
 * Runs tasks posted from other threads on the one thread that constructed the loop. Post appends
 * to a queue under mutex_; RunPending drains what was queued before the call, while RunUntil
 * alternates between its condition, one task and a wait in WaitForNews. The loop thread sleeps
 * either on changed_ or, when an event source is set, inside that source's Serve, so Post and Wake
 * signal both.
 */
#include <qelcore/threads/AsyncEventLoopAdaptor.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>

#include <qelcore/Error.h>

namespace qelcore::threads {

AsyncEventLoopAdaptor::AsyncEventLoopAdaptor() : loopThread_(std::this_thread::get_id()) {}

AsyncEventLoopAdaptor::~AsyncEventLoopAdaptor() = default;

void AsyncEventLoopAdaptor::Post(std::function<void()> task) {
  if (!task) return;
  {
    MutexLock lock(mutex_);
    // The number is taken under the same lock as the push, so sequences rise from front to back
    // and TakeTask need only look at the front.
    queue_.push_back(QueuedTask{nextSequence_++, std::move(task)});
    if (eventSource_) eventSource_->Interrupt();
  }
  changed_.notify_all();
}

void AsyncEventLoopAdaptor::RunPending() {
  CheckLoopThread();
  std::uint64_t limit;
  {
    MutexLock lock(mutex_);
    // Tasks that running tasks post get this number or a higher one and wait for the next call, so
    // a task that reposts itself cannot keep this loop going.
    limit = nextSequence_;
  }
  std::function<void()> task;
  while (TakeTask(limit, task)) std::exchange(task, nullptr)();
  if (EventSource* const source = LoopEventSource()) source->Serve(0);
}

bool AsyncEventLoopAdaptor::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  CheckLoopThread();
  using Clock = std::chrono::steady_clock;
  const bool limited = timeoutMs >= 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  constexpr std::uint64_t kAnyTask = std::numeric_limits<std::uint64_t>::max();

  std::function<void()> task;
  for (;;) {
    if (done()) return true;
    if (TakeTask(kAnyTask, task)) {
      // Moving the callable into a temporary destroys its captures as soon as it returns, outside
      // the lock, instead of keeping them through a later wait.
      std::exchange(task, nullptr)();
      // A stream of tasks does not starve the other source.
      if (EventSource* const source = LoopEventSource()) source->Serve(0);
      if (limited && Clock::now() >= deadline) return done();
      continue;
    }
    if (!WaitForNews(limited, deadline)) return false;
  }
}

bool AsyncEventLoopAdaptor::WaitForNews(bool limited, std::chrono::steady_clock::time_point deadline) {
  MutexLock lock(mutex_);
  const auto hasNews = [this]() QEL_REQUIRES(mutex_) { return !queue_.empty() || wakeRequested_; };
  if (EventSource* const source = eventSource_; source && !hasNews()) {
    // A Post or Wake from now on interrupts the source's wait, so none is missed
    // between this check and the wait.
    lock.Unlock();
    int timeoutMs = -1;
    if (limited) {
      // Rounding up turns 0.3 ms left into 1; rounded down it would be 0 and give up before the
      // deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      timeoutMs = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT32_MAX));
    }
    source->Serve(timeoutMs);
    // This is also the result when Serve merely timed out: RunUntil then tests its condition once
    // more, and the next call here finds no time left.
    return true;
  }
  if (limited) {
    if (!changed_.wait_until(lock.Native(), deadline, hasNews)) return false;
  } else {
    changed_.wait(lock.Native(), hasNews);
  }
  // A Wake made before the wait is remembered until here, and several of them count as one.
  wakeRequested_ = false;
  return true;
}

void AsyncEventLoopAdaptor::Wake() {
  {
    MutexLock lock(mutex_);
    wakeRequested_ = true;
    if (eventSource_) eventSource_->Interrupt();
  }
  changed_.notify_all();
}

void AsyncEventLoopAdaptor::SetEventSource(EventSource* source) {
  CheckLoopThread();
  MutexLock lock(mutex_);
  eventSource_ = source;
}

void AsyncEventLoopAdaptor::CheckLoopThread() const {
  if (std::this_thread::get_id() != loopThread_)
    throw Error("the event loop can only be run on the thread it belongs to");
}

bool AsyncEventLoopAdaptor::TakeTask(std::uint64_t limit, std::function<void()>& task) {
  MutexLock lock(mutex_);
  if (queue_.empty() || queue_.front().sequence >= limit) return false;
  task = std::move(queue_.front().run);
  queue_.pop_front();
  return true;
}

}  // namespace qelcore::threads
