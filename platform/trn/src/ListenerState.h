#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include <qelcore/utility/ImmutableString.h>

namespace TRN {
class Listener;

namespace internal {

// The part of a listener that stations hold on to. It outlives the Listener
// while a station's list or a running delivery still refers to it, and gates
// deliveries: every delivery enters here before calling the listener and
// leaves after, counted, and once the listener has stopped none can enter.
//
// One atomic word holds the stopped mark and the count, so that a delivery
// and a stop order each other through that word alone: either the delivery
// counted itself before the mark was set, and the stop waits for it, or it
// sees the mark and does not deliver. A stop waits by blocking on the word
// (std::atomic wait), woken by the last delivery that leaves. All functions
// are safe from any thread.
class ListenerState {
 public:
  explicit ListenerState(Listener* listener) noexcept : listener_(listener) {}
  ListenerState(const ListenerState&) = delete;
  ListenerState& operator=(const ListenerState&) = delete;

  // The listener; valid to call only between a successful TryEnter and Leave.
  Listener* GetListener() const noexcept { return listener_; }

  // Counts one more delivery in progress, unless the listener has stopped.
  bool TryEnter() noexcept {
    std::uint32_t word = word_.load();
    do {
      if (word & kStopped) return false;
    } while (!word_.compare_exchange_weak(word, word + 1));
    return true;
  }

  // Ends a delivery begun by TryEnter; wakes a stop that waits.
  void Leave() noexcept {
    if (word_.fetch_sub(1) & kStopped) word_.notify_all();
  }

  // From now on TryEnter fails.
  void Stop() noexcept { word_.fetch_or(kStopped); }
  bool IsStopped() const noexcept { return word_.load() & kStopped; }

  // Blocks until at most `ownDeliveries` deliveries are in progress (those of
  // the calling thread, which cannot end while it waits here). Only after
  // Stop: until then deliveries may keep entering.
  void WaitForDeliveries(std::uint32_t ownDeliveries) noexcept {
    for (;;) {
      const std::uint32_t word = word_.load();
      if ((word & ~kStopped) <= ownDeliveries) return;
      word_.wait(word);
    }
  }

  // The stations the listener is registered on, with the number of
  // registrations on each. Guarded by the station registry's mutex.
  std::vector<std::pair<qelcore::utility::ImmutableString, std::uint32_t>> stations;

 private:
  static constexpr std::uint32_t kStopped = 0x80000000u;

  Listener* const listener_;
  // kStopped, plus the number of deliveries in progress in the other bits.
  std::atomic<std::uint32_t> word_{0};
};

}  // namespace internal
}  // namespace TRN
