#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <TRN/Listener.h>
#include <TRN/Message.h>

namespace trn_testing {

// A message that carries a number, for the station tests.
class NumberMessage : public TRN::MessageType<NumberMessage> {
 public:
  explicit NumberMessage(int number) : number(number) {}
  static constexpr std::string_view TypeName() { return "trn_testing::NumberMessage"; }
  int number;
};

// Appends "<name><number>" to a shared log for each NumberMessage it gets, then
// runs an optional action (which may add, remove, broadcast or stop).
class RecordingListener : public TRN::Listener {
 public:
  RecordingListener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  ~RecordingListener() override { StopListening(); }

  std::function<void(const NumberMessage&)> onMessage;

 protected:
  void ReceiveMessage(const TRN::Message& message) override {
    const auto* number = TRN::MessageCast<NumberMessage>(message);
    if (!number) return;
    log_->push_back(name_ + std::to_string(number->number));
    if (onMessage) onMessage(*number);
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Runs `work` on a thread of its own and waits for it at most `limit`; a call
// that does not end in time (a deadlock) fails the test by ending the process,
// since a blocked thread can be neither joined nor abandoned safely.
inline void RunWithin(std::chrono::seconds limit, const std::function<void()>& work) {
  std::packaged_task<void()> task(work);
  auto done = task.get_future();
  std::thread thread(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: the call did not finish within %lld s (deadlock?)\n",
                 static_cast<long long>(limit.count()));
    std::abort();
  }
  thread.join();
  done.get();
}

// Waits at most `limit` for `future`; fails the test by ending the process
// when it is not ready by then.
template <class T>
T GetWithin(std::chrono::seconds limit, std::future<T>& future) {
  if (future.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: no result within %lld s\n", static_cast<long long>(limit.count()));
    std::abort();
  }
  return future.get();
}

// Polls `condition` until it holds or `limit` has passed; returns whether it
// held.
inline bool WaitUntil(std::chrono::seconds limit, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace trn_testing
