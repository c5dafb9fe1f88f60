#include "StationRegistry.h"

#include <algorithm>

#include <TRN/Listener.h>

#include "ListenerState.h"

namespace TRN::internal {
namespace {

// The deliveries that the current thread is inside, innermost first, so that
// a listener stopping from inside its own delivery does not wait for itself.
struct DeliveryFrame {
  const ListenerState* state;
  const DeliveryFrame* outer;
};
thread_local const DeliveryFrame* innermostDelivery = nullptr;

// One delivery to an entered listener: pushes its frame, and on the way out
// (also by exception) pops it and leaves the listener.
class Delivery {
 public:
  explicit Delivery(ListenerState& state) noexcept : state_(state), frame_{&state, innermostDelivery} {
    innermostDelivery = &frame_;
  }
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;
  ~Delivery() {
    innermostDelivery = frame_.outer;
    state_.Leave();
  }

 private:
  ListenerState& state_;
  DeliveryFrame frame_;
};

}  // namespace

StationRegistry& StationRegistry::Get() {
  static StationRegistry* const registry = new StationRegistry;
  return *registry;
}

void StationRegistry::Add(qelcore::utility::ImmutableString station, Listener& listener) {
  const std::shared_ptr<ListenerState>& state = listener.state_;
  std::lock_guard lock(mutex_);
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
  std::lock_guard lock(mutex_);
  auto& stations = state.stations;
  auto it =
      std::find_if(stations.begin(), stations.end(), [station](const auto& entry) { return entry.first == station; });
  if (it == stations.end() || --it->second > 0) return;
  stations.erase(it);
  EraseLocked(station, state);
}

void StationRegistry::RemoveEverywhere(Listener& listener) {
  ListenerState& state = *listener.state_;
  std::lock_guard lock(mutex_);
  for (const auto& entry : state.stations) EraseLocked(entry.first, state);
  state.stations.clear();
}

void StationRegistry::Broadcast(qelcore::utility::ImmutableString station, const Message& message) {
  std::shared_ptr<const ListenerList> listeners;
  {
    std::lock_guard lock(mutex_);
    auto it = stations_.find(station);
    if (it == stations_.end()) return;
    listeners = it->second;
  }
  for (const auto& state : *listeners) {
    if (!state->TryEnter()) continue;
    Delivery delivery(*state);
    state->GetListener()->DispatchMessage(message);
  }
}

std::uint32_t StationRegistry::DeliveriesOnThisThread(const ListenerState& state) noexcept {
  std::uint32_t count = 0;
  for (const DeliveryFrame* frame = innermostDelivery; frame; frame = frame->outer) count += frame->state == &state;
  return count;
}

void StationRegistry::AppendLocked(qelcore::utility::ImmutableString station,
                                   const std::shared_ptr<ListenerState>& state) {
  auto& current = stations_[station];
  auto list = current ? std::make_shared<ListenerList>(*current) : std::make_shared<ListenerList>();
  list->push_back(state);
  current = std::move(list);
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
}

}  // namespace TRN::internal
