#include <qelcore/threads/Gate.h>

#include <chrono>

namespace qelcore::threads {

Gate::Gate(bool open) : open_(open) {}
Gate::~Gate() = default;

void Gate::Open() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

bool Gate::PassThrough(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto isOpen = [this] { return open_; };
  if (timeoutMs < 0) {
    opened_.wait(lock, isOpen);
    return true;
  }
  return opened_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isOpen);
}

}  // namespace qelcore::threads
