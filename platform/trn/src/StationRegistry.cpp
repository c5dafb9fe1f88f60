#include "StationRegistry.h"

#include <algorithm>
#include <array>
#include <memory>

#include <TRN/Listener.h>

#include "ListenerState.h"

namespace TRN::internal {
namespace {

class KeptSnapshots;

// The deliveries that the current thread is inside, innermost first, so that
// a listener stopping from inside its own delivery does not wait for itself.
struct DeliveryFrame {
  const ListenerState* state;
  const DeliveryFrame* outer;
};

// What a broadcast reads of its thread on every message. Plain pointers, set
// up at no cost and reached without a call (the library is loaded with the
// program, so its few bytes of thread storage are static).
struct ThisThread {
  const DeliveryFrame* innermostDelivery = nullptr;
  KeptSnapshots* kept = nullptr;  // created by the thread's first broadcast
  bool keptGone = false;          // set at thread exit, once `kept` is destroyed
};
[[gnu::tls_model("initial-exec")]] constinit thread_local ThisThread thisThread;

// One delivery to an entered listener: pushes its frame, and on the way out
// (also by exception) pops it and leaves the listener.
class Delivery {
 public:
  explicit Delivery(ListenerState& state) noexcept : state_(state), frame_{&state, thisThread.innermostDelivery} {
    thisThread.innermostDelivery = &frame_;
  }
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;
  ~Delivery() {
    thisThread.innermostDelivery = frame_.outer;
    state_.Leave();
  }

 private:
  ListenerState& state_;
  DeliveryFrame frame_;
};

// The lists of the stations a thread broadcast to last, each with the version
// of the table it was taken at. A list is moved out for the length of a
// broadcast and back in afterwards, so that a nested broadcast on the same
// thread cannot drop it mid-delivery, and neither step touches its count.
// Aligned to a cache line, so that no two threads write the same line.
class alignas(64) KeptSnapshots {
 public:
  using Snapshot = StationRegistry::Snapshot;

  KeptSnapshots() = default;
  KeptSnapshots(const KeptSnapshots&) = delete;
  KeptSnapshots& operator=(const KeptSnapshots&) = delete;
  ~KeptSnapshots() {
    thisThread.kept = nullptr;
    thisThread.keptGone = true;
  }

  // The calling thread's kept lists, or null once they are gone: a broadcast
  // from another thread-local object's destructor at thread exit keeps nothing.
  static KeptSnapshots* OfThisThread() {
    if (thisThread.kept || thisThread.keptGone) return thisThread.kept;
    // Destroyed when the thread exits.
    static thread_local std::unique_ptr<KeptSnapshots> owner;
    owner = std::make_unique<KeptSnapshots>();
    thisThread.kept = owner.get();
    return thisThread.kept;
  }

  // Whether the list of `station` at `version` is kept; a list that is not
  // null is moved out into `list`.
  bool TakeOut(qelcore::utility::ImmutableString station, std::uint64_t version, Snapshot& list) noexcept {
    for (Slot& slot : slots_) {
      if (slot.station != station || slot.version != version) continue;
      if (slot.list) {
        list = std::move(slot.list);
        slot.version = 0;
      }
      return true;
    }
    return false;
  }

  // Keeps `list` as the list of `station` at `version`, unless a newer one is kept.
  void PutBack(qelcore::utility::ImmutableString station, std::uint64_t version, Snapshot list) noexcept {
    Slot* target = nullptr;
    for (Slot& slot : slots_) {
      if (slot.station == station) {
        if (slot.version > version) return;
        target = &slot;
        break;
      }
    }
    if (!target) {
      target = &slots_[next_];
      next_ = (next_ + 1) % slots_.size();
    }
    *target = Slot{station, version, std::move(list)};
  }

 private:
  struct Slot {
    qelcore::utility::ImmutableString station;
    std::uint64_t version = 0;  // 0: nothing kept
    Snapshot list;
  };
  std::array<Slot, 8> slots_;
  std::size_t next_ = 0;
};

// Puts a broadcast's list back among the kept ones when the broadcast ends,
// also by exception.
class ReturnToKept {
 public:
  ReturnToKept(KeptSnapshots& kept, qelcore::utility::ImmutableString station, std::uint64_t version,
               StationRegistry::Snapshot& list)
      : kept_(kept), station_(station), version_(version), list_(list) {}
  ReturnToKept(const ReturnToKept&) = delete;
  ReturnToKept& operator=(const ReturnToKept&) = delete;
  ~ReturnToKept() { kept_.PutBack(station_, version_, std::move(list_)); }

 private:
  KeptSnapshots& kept_;
  qelcore::utility::ImmutableString station_;
  std::uint64_t version_;
  StationRegistry::Snapshot& list_;
};

void Deliver(const StationRegistry::ListenerList& listeners, const Message& message) {
  for (const auto& state : listeners) {
    if (!state->TryEnter()) continue;
    const Delivery delivery(*state);
    state->GetListener()->DispatchMessage(message);
  }
}

}  // namespace

StationRegistry& StationRegistry::Get() {
  static StationRegistry* const registry = new StationRegistry;
  return *registry;
}

void StationRegistry::Add(qelcore::utility::ImmutableString station, Listener& listener) {
  const std::shared_ptr<ListenerState>& state = listener.state_;
  qelcore::threads::MutexLock lock(mutex_);
  if (state->IsStopped()) return;
  auto& stations = state->stations;
  auto it =
      std::find_if(stations.begin(), stations.end(), [station](const auto& entry) { return entry.first == station; });
  if (it != stations.end()) {
    ++it->second;
    return;
  }
  AppendLocked(station, state);
  stations.emplace_back(station, 1);
}

void StationRegistry::Remove(qelcore::utility::ImmutableString station, Listener& listener) {
  ListenerState& state = *listener.state_;
  qelcore::threads::MutexLock lock(mutex_);
  auto& stations = state.stations;
  auto it =
      std::find_if(stations.begin(), stations.end(), [station](const auto& entry) { return entry.first == station; });
  if (it == stations.end() || --it->second > 0) return;
  stations.erase(it);
  EraseLocked(station, state);
}

void StationRegistry::RemoveEverywhere(Listener& listener) {
  ListenerState& state = *listener.state_;
  qelcore::threads::MutexLock lock(mutex_);
  for (const auto& entry : state.stations) EraseLocked(entry.first, state);
  state.stations.clear();
}

void StationRegistry::Broadcast(qelcore::utility::ImmutableString station, const Message& message) {
  std::uint64_t version = version_.load(std::memory_order_acquire);
  Snapshot listeners;
  KeptSnapshots* const kept = KeptSnapshots::OfThisThread();
  if (!kept) {
    listeners = Take(station, version);
    if (listeners) Deliver(*listeners, message);
    return;
  }
  if (kept->TakeOut(station, version, listeners) && !listeners) return;
  if (!listeners) {
    listeners = Take(station, version);
    if (!listeners) {
      kept->PutBack(station, version, nullptr);
      return;
    }
  }
  const ReturnToKept returnToKept(*kept, station, version, listeners);
  Deliver(*listeners, message);
}

StationRegistry::Snapshot StationRegistry::Take(qelcore::utility::ImmutableString station, std::uint64_t& version) {
  qelcore::threads::MutexLock lock(mutex_);
  version = version_.load(std::memory_order_relaxed);
  const auto it = stations_.find(station);
  return it == stations_.end() ? nullptr : it->second;
}

void StationRegistry::WaitForDeliveries(ListenerState& state) {
  std::uint32_t counted = 0;
  for (const DeliveryFrame* frame = thisThread.innermostDelivery; frame; frame = frame->outer)
    counted += frame->state == &state;
  state.WaitForDeliveries(counted);
}

void StationRegistry::AppendLocked(qelcore::utility::ImmutableString station,
                                   const std::shared_ptr<ListenerState>& state) {
  auto& current = stations_[station];
  auto list = current ? std::make_shared<ListenerList>(*current) : std::make_shared<ListenerList>();
  list->push_back(state);
  current = std::move(list);
  version_.fetch_add(1, std::memory_order_release);
}

void StationRegistry::EraseLocked(qelcore::utility::ImmutableString station, const ListenerState& state) {
  auto it = stations_.find(station);
  if (it == stations_.end()) return;
  auto list = std::make_shared<ListenerList>();
  list->reserve(it->second->size());
  for (const auto& entry : *it->second)
    if (entry.get() != &state) list->push_back(entry);
  if (list->empty())
    stations_.erase(it);
  else
    it->second = std::move(list);
  version_.fetch_add(1, std::memory_order_release);
}

}  // namespace TRN::internal
