/*
 * Hands station calls to the one process-wide registry; adding or removing a null listener does
 * nothing.
 */
#include <TRN/StationUtils.h>

#include "StationRegistry.h"

namespace TRN::StationUtils {

void AddListener(qelcore::utility::ImmutableString station, Listener* listener) {
  if (listener) internal::StationRegistry::Get().Add(station, *listener);
}

// Undoes one add: after two adds to a station, the first remove leaves the listener registered and
// the second takes it off.
void RemoveListener(qelcore::utility::ImmutableString station, Listener* listener) {
  if (listener) internal::StationRegistry::Get().Remove(station, *listener);
}

void BroadcastMessage(qelcore::utility::ImmutableString station, const Message& message) {
  internal::StationRegistry::Get().Broadcast(station, message);
}

}  // namespace TRN::StationUtils
