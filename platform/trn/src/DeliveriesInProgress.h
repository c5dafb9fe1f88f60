#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "ListenerState.h"

namespace TRN::internal {

// Which listeners each thread is delivering to at this moment, so that a
// listener that stops can wait out the deliveries on other threads while a
// delivery writes nothing that other threads write too.
//
// A delivery publishes the listener in a slot of its thread's own and then
// checks that the listener has not stopped; a stop marks the listener stopped
// (ListenerState::Stop), makes every thread's slots visible to itself (a
// process-wide barrier where the system has one, else a full barrier on each
// side) and then waits until no slot of another thread names the listener.
// Either the stop sees the slot or the delivery sees the mark.
//
// Each thread has kSlots slots, set up by its first delivery and given back
// when it exits. A delivery nested deeper than that, or one from a thread
// that is exiting, is not published here (Enter answers kNoSlot) and is
// counted in the listener instead (ListenerState::TryEnter).
//
// The wait polls, yielding and then sleeping up to a millisecond at a time:
// a stop that finds a delivery running on another thread returns within
// about a millisecond of its end. All functions are safe from any thread.
class DeliveriesInProgress {
 public:
  static constexpr std::size_t kSlots = 16;

  enum class Entry {
    kEntered,  // published: deliver, then Leave
    kStopped,  // the listener has stopped: do not deliver
    kNoSlot,   // not published: count the delivery in the listener
  };

  // One thread's slots; the thread alone writes them. Aligned to a cache
  // line, so that no two threads write the same line.
  struct alignas(64) ThreadSlots {
    std::array<std::atomic<const ListenerState*>, kSlots> slots{};
    std::size_t used = 0;  // read and written by the owning thread only
  };

  // The one instance; never destroyed.
  static DeliveriesInProgress& Get();

  // The calling thread's slots, set up by its first call; null when it has
  // none (no memory for them, or the thread is exiting). A broadcast takes
  // them once and hands them to each Enter and Leave.
  ThreadSlots* SlotsOfThisThread() noexcept;

  // Publishes a delivery to `state` in `slots`, the calling thread's, unless
  // the listener has stopped. Inline: it runs for every listener of every
  // broadcast.
  Entry Enter(ThreadSlots* slots, const ListenerState& state) noexcept {
    if (!slots || slots->used == kSlots) return Entry::kNoSlot;
    std::atomic<const ListenerState*>& slot = slots->slots[slots->used];
    slot.store(&state, std::memory_order_relaxed);
    // The slot is written before the mark is read; a stop's barrier orders the
    // other way round.
    if (processWideBarrier_)
      std::atomic_signal_fence(std::memory_order_seq_cst);
    else
      std::atomic_thread_fence(std::memory_order_seq_cst);
    if (state.IsStopped()) {
      slot.store(nullptr, std::memory_order_relaxed);
      return Entry::kStopped;
    }
    ++slots->used;
    return Entry::kEntered;
  }
  // Ends the innermost published delivery in `slots`, the calling thread's.
  static void Leave(ThreadSlots& slots) noexcept {
    // What the delivery did happens before the end of a stop that sees it end.
    slots.slots[--slots.used].store(nullptr, std::memory_order_release);
  }

  // Called after state.Stop(): returns once no thread other than the caller
  // is inside a published delivery to `state`.
  void WaitForOtherThreads(const ListenerState& state);

 private:
  class ThreadRegistration;

  DeliveriesInProgress();

  void Register(std::shared_ptr<ThreadSlots> slots);
  void Unregister(const ThreadSlots& slots);

  // Whether the process-wide barrier is in use (decided once, at creation).
  const bool processWideBarrier_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<ThreadSlots>> threads_;  // guarded by mutex_
};

}  // namespace TRN::internal
