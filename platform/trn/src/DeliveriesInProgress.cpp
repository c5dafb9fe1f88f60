#include "DeliveriesInProgress.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "ListenerState.h"
#include "ProcessBarrier.h"

namespace TRN::internal {
namespace {

struct ThisThread {
  void* slots = nullptr;  // the thread's DeliveriesInProgress::ThreadSlots, once set up
  bool gone = false;      // set at thread exit, once its slots are given back
};
// Reached on every delivery: plain data, set up at no cost and addressed
// without a call (the library is loaded with the program, so its few bytes
// of thread storage are static).
[[gnu::tls_model("initial-exec")]] constinit thread_local ThisThread thisThread;

}  // namespace

// Gives the thread's slots back when the thread exits.
class DeliveriesInProgress::ThreadRegistration {
 public:
  ThreadRegistration(DeliveriesInProgress& owner, std::shared_ptr<ThreadSlots> slots)
      : owner_(owner), slots_(std::move(slots)) {
    owner_.Register(slots_);
  }
  ThreadRegistration(const ThreadRegistration&) = delete;
  ThreadRegistration& operator=(const ThreadRegistration&) = delete;
  ~ThreadRegistration() {
    thisThread.slots = nullptr;
    thisThread.gone = true;
    owner_.Unregister(*slots_);
  }

  ThreadSlots* slots() const { return slots_.get(); }

 private:
  DeliveriesInProgress& owner_;
  std::shared_ptr<ThreadSlots> slots_;
};

DeliveriesInProgress& DeliveriesInProgress::Get() {
  static DeliveriesInProgress* const instance = new DeliveriesInProgress;
  return *instance;
}

DeliveriesInProgress::DeliveriesInProgress() : processWideBarrier_(platform::EnableProcessWideBarrier()) {}

DeliveriesInProgress::ThreadSlots* DeliveriesInProgress::SlotsOfThisThread() noexcept {
  if (thisThread.slots || thisThread.gone) return static_cast<ThreadSlots*>(thisThread.slots);
  try {
    static thread_local const ThreadRegistration registration(*this, std::make_shared<ThreadSlots>());
    thisThread.slots = registration.slots();
  } catch (...) {  // no memory for the slots: the thread's deliveries are counted instead
  }
  return static_cast<ThreadSlots*>(thisThread.slots);
}

void DeliveriesInProgress::WaitForOtherThreads(const ListenerState& state) {
  if (processWideBarrier_)
    platform::ProcessWideBarrier();
  else
    std::atomic_thread_fence(std::memory_order_seq_cst);
  const void* const own = thisThread.slots;
  std::vector<std::shared_ptr<ThreadSlots>> threads;
  {
    std::lock_guard lock(mutex_);
    threads = threads_;
  }
  for (const auto& thread : threads) {
    if (thread.get() == own) continue;  // the caller's own deliveries finish after it returns
    for (const auto& slot : thread->slots) {
      auto pause = std::chrono::microseconds(10);
      for (int spins = 0; slot.load(std::memory_order_acquire) == &state; ++spins) {
        if (spins < 64) {
          std::this_thread::yield();
          continue;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
      }
    }
  }
}

void DeliveriesInProgress::Register(std::shared_ptr<ThreadSlots> slots) {
  std::lock_guard lock(mutex_);
  threads_.push_back(std::move(slots));
}

void DeliveriesInProgress::Unregister(const ThreadSlots& slots) {
  std::lock_guard lock(mutex_);
  std::erase_if(threads_, [&slots](const auto& entry) { return entry.get() == &slots; });
}

}  // namespace TRN::internal
