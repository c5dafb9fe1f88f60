#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <qelcore/utility/ImmutableString.h>

namespace TRN {
class Listener;
class Message;

namespace internal {
class ListenerState;

// The process-wide table of stations and their listeners. Each station keeps
// an immutable list of its listeners, replaced as a whole when a listener
// joins or leaves; a broadcast takes a shared reference to the current list
// under the mutex and delivers with the mutex released, so handlers may add,
// remove and broadcast freely, and a broadcast allocates nothing.
class StationRegistry {
 public:
  using ListenerList = std::vector<std::shared_ptr<ListenerState>>;

  // The one registry; never destroyed, so listeners that live in static
  // storage may still stop listening while the process exits.
  static StationRegistry& Get();

  void Add(qelcore::utility::ImmutableString station, Listener& listener);
  void Remove(qelcore::utility::ImmutableString station, Listener& listener);
  // Takes every registration of the listener back.
  void RemoveEverywhere(Listener& listener);
  void Broadcast(qelcore::utility::ImmutableString station, const Message& message);

  // The number of deliveries to `state` that the calling thread is inside.
  static std::uint32_t DeliveriesOnThisThread(const ListenerState& state) noexcept;

 private:
  StationRegistry() = default;

  // Replace the station's list with a copy that has `state` appended, or
  // taken out; a list left empty removes the station.
  void AppendLocked(qelcore::utility::ImmutableString station, const std::shared_ptr<ListenerState>& state);
  void EraseLocked(qelcore::utility::ImmutableString station, const ListenerState& state);

  std::mutex mutex_;
  std::unordered_map<qelcore::utility::ImmutableString, std::shared_ptr<const ListenerList>> stations_;
};

}  // namespace internal
}  // namespace TRN
