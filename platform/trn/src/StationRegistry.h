#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <qelcore/threads/Mutex.h>
#include <qelcore/utility/ImmutableString.h>

namespace TRN {
class Listener;
class Message;

namespace internal {
class ListenerState;

// The process-wide table of stations and their listeners. Each station keeps
// an immutable list of its listeners, replaced as a whole when a listener
// joins or leaves, and every change to the table advances its version.
//
// A broadcast delivers to such a list with no lock held, so handlers may add,
// remove and broadcast freely, and it allocates nothing. Each thread keeps the
// lists of the stations it broadcast to last, with the version they were
// taken at: while the version stands, a broadcast reads one atomic and
// touches nothing shared; after a change it takes the list from the table
// again, under the mutex. A thread's kept lists (and the listener states in
// them) therefore live until that thread's next broadcast after a change, or
// until it exits; a stopped listener in a kept list is never entered.
class StationRegistry {
 public:
  using ListenerList = std::vector<std::shared_ptr<ListenerState>>;
  using Snapshot = std::shared_ptr<const ListenerList>;

  // The one registry; never destroyed, so listeners that live in static
  // storage may still stop listening while the process exits.
  static StationRegistry& Get();

  void Add(qelcore::utility::ImmutableString station, Listener& listener);
  void Remove(qelcore::utility::ImmutableString station, Listener& listener);
  // Takes every registration of the listener back.
  void RemoveEverywhere(Listener& listener);
  void Broadcast(qelcore::utility::ImmutableString station, const Message& message);

  // Called after state.Stop(): returns once no delivery to the listener is
  // in progress, except those of the calling thread, which end after it
  // returns.
  static void WaitForDeliveries(ListenerState& state);

 private:
  StationRegistry() = default;

  // Replace the station's list with a copy that has `state` appended, or
  // taken out; a list left empty removes the station.
  void AppendLocked(qelcore::utility::ImmutableString station, const std::shared_ptr<ListenerState>& state)
      QEL_REQUIRES(mutex_);
  void EraseLocked(qelcore::utility::ImmutableString station, const ListenerState& state) QEL_REQUIRES(mutex_);

  // The station's current list (null when it has no listeners) and the
  // version of the table it belongs to.
  Snapshot Take(qelcore::utility::ImmutableString station, std::uint64_t& version);

  qelcore::threads::Mutex mutex_;
  std::unordered_map<qelcore::utility::ImmutableString, Snapshot> stations_ QEL_GUARDED_BY(mutex_);
  // Advanced under mutex_ after each change to stations_.
  std::atomic<std::uint64_t> version_{1};
};

}  // namespace internal
}  // namespace TRN
