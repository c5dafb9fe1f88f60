#include <qelcore/threads/AsyncEventLoopAdaptor.h>

#include <chrono>
#include <limits>
#include <utility>

#include <qelcore/Error.h>

namespace qelcore::threads {

AsyncEventLoopAdaptor::AsyncEventLoopAdaptor() : loopThread_(std::this_thread::get_id()) {}

AsyncEventLoopAdaptor::~AsyncEventLoopAdaptor() = default;

void AsyncEventLoopAdaptor::Post(std::function<void()> task) {
  if (!task) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(QueuedTask{nextSequence_++, std::move(task)});
  }
  changed_.notify_all();
}

void AsyncEventLoopAdaptor::RunPending() {
  CheckLoopThread();
  std::uint64_t limit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    limit = nextSequence_;
  }
  std::function<void()> task;
  while (TakeTask(limit, task)) std::exchange(task, nullptr)();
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
      std::exchange(task, nullptr)();
      if (limited && Clock::now() >= deadline) return done();
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const auto hasNews = [this] { return !queue_.empty() || wakeRequested_; };
    if (limited) {
      if (!changed_.wait_until(lock, deadline, hasNews)) return false;
    } else {
      changed_.wait(lock, hasNews);
    }
    wakeRequested_ = false;
  }
}

void AsyncEventLoopAdaptor::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeRequested_ = true;
  }
  changed_.notify_all();
}

void AsyncEventLoopAdaptor::CheckLoopThread() const {
  if (std::this_thread::get_id() != loopThread_)
    throw Error("the event loop can only be run on the thread it belongs to");
}

bool AsyncEventLoopAdaptor::TakeTask(std::uint64_t limit, std::function<void()>& task) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty() || queue_.front().sequence >= limit) return false;
  task = std::move(queue_.front().run);
  queue_.pop_front();
  return true;
}

}  // namespace qelcore::threads
