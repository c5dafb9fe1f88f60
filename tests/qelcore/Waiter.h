#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include <qelcore/threads/ThreadID.h>

#include "ThreadState.h"

namespace ozr::testing {

// A thread that runs one blocking call (`wait`) and keeps its answer. The
// test learns when the thread has reached the wait (ReachedWait) and collects
// the answer with a time-out (Result). `release` undoes the block and is
// called before the thread is joined, so a failing test ends instead of
// hanging.
class Waiter {
 public:
  Waiter(std::function<bool()> wait, std::function<void()> release) : release_(std::move(release)) {
    std::packaged_task<bool()> task([this, wait = std::move(wait)] {
      threadID_.set_value(qelcore::threads::GetCurrentThreadID());
      return wait();
    });
    result_ = task.get_future();
    thread_ = std::thread(std::move(task));
  }
  ~Waiter() {
    release_();
    // A thread still blocked after its release means the test has failed; it
    // is left behind rather than hanging the run.
    if (result_.valid() && result_.wait_for(kPatience) != std::future_status::ready)
      thread_.detach();
    else
      thread_.join();
  }
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // Whether the thread is now asleep inside the wait.
  bool ReachedWait() {
    auto id = threadID_.get_future();
    return id.wait_for(kPatience) == std::future_status::ready && WaitUntilThreadSleeps(id.get(), kPatience);
  }

  // The wait's answer, or nothing when it has not returned within the time-out.
  std::optional<bool> Result() {
    if (result_.wait_for(kPatience) != std::future_status::ready) return std::nullopt;
    return result_.get();
  }

  static constexpr std::chrono::milliseconds kPatience{30000};

 private:
  std::function<void()> release_;
  std::promise<std::uint32_t> threadID_;
  std::future<bool> result_;
  std::thread thread_;
};

}  // namespace ozr::testing
