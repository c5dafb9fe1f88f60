#pragma once

#include <boost/shared_ptr.hpp>

#include <TRN/Export.h>
#include <qelcore/utility/ImmutableString.h>

namespace TRN {

class Listener;
class Message;

// Message stations: named channels on which senders broadcast messages to the
// listeners registered there. A station is named by an interned name and
// exists as long as it has listeners. All functions are safe from any thread,
// also from inside a delivery.
namespace StationUtils {

// Registers `listener` on `station`. Registrations are counted: a listener
// added twice stays registered until it has been removed twice, and still
// receives each message once. A listener that has stopped listening is not
// registered again (the call does nothing).
TRN_API void AddListener(qelcore::utility::ImmutableString station, Listener* listener);

// Takes back one registration of `listener` on `station`; nothing happens if
// it has none. This does not wait for a delivery that is running on another
// thread at that moment (Listener::StopListening does).
TRN_API void RemoveListener(qelcore::utility::ImmutableString station, Listener* listener);

// Delivers `message` on the calling thread, in registration order, to the
// listeners registered on `station` when the call begins. A listener added
// during the broadcast (from a handler or another thread) gets the next
// message; one removed during it still gets this one unless it has stopped
// listening meanwhile. An exception from a handler ends the broadcast and
// passes to the caller.
TRN_API void BroadcastMessage(qelcore::utility::ImmutableString station, const Message& message);

// Queues `message` for delivery on `station` on the main thread: it is
// broadcast there, to the listeners registered at that time, when the main
// thread's loop runs its queued work. Messages are delivered in the order in
// which they were posted.
//
// With `replacePending` true, a message of the same type for the same station
// that was posted with `replacePending` and is still waiting is replaced by
// this one, which takes its place in the queue: a fast sender of progress
// updates then never floods the main thread with stale ones.
//
// Returns false, dropping the message, when `message` is empty or there is no
// main thread loop (none registered through
// qelcore::threads::RegisterCurrentThreadAsMainThread, or its loop released).
// Messages still queued when the loop goes are dropped with it.
TRN_API bool PostMessageToUIThread(qelcore::utility::ImmutableString station, boost::shared_ptr<const Message> message,
                                   bool replacePending);

}  // namespace StationUtils
}  // namespace TRN
