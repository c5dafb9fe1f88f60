#pragma once

#include <memory>

#include <TRN/Export.h>

namespace TRN {

class Message;
namespace internal {
class ListenerState;
class StationRegistry;
}  // namespace internal

// Base of objects that receive messages from stations (see StationUtils).
// A station delivers a message by calling DispatchMessage, which hands it to
// the handler ReceiveMessage that the derived class overrides. Deliveries run
// on the thread that broadcasts (or on the main thread for posted messages),
// possibly on several threads at once; the handler does its own locking.
//
// Stopping. StopListening takes the listener off every station it is on and
// then waits until no other thread is inside a delivery to it. Once it has
// returned, no delivery on another thread runs and none starts again, ever: a
// stopped listener cannot be registered anew (AddListener ignores it). Called
// from inside the listener's own delivery on the same thread it does not wait
// for that delivery, which then finishes normally.
//
// Destruction. ~Listener calls StopListening, but by then the derived part of
// the object is gone: a delivery that another thread begins meanwhile makes
// its virtual call on an object that is only a Listener any more, whose
// ReceiveMessage has no body, and the process aborts, whether or not the
// handler uses members. Every derived class must therefore call
// StopListening first thing in its own destructor; then its handler never
// runs once destruction has begun, also when another thread is delivering at
// that moment. Do not stop or destroy a listener while holding a lock that its
// handler takes: the wait would never end.
//
// A listener is identified by its address; it is neither copied nor moved.
class TRN_API Listener {
 public:
  Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  virtual ~Listener();

  // Hands the message to ReceiveMessage. Virtual so that a listener can route
  // or filter messages before its handler sees them.
  virtual void DispatchMessage(const Message& message);

  void StopListening();

 protected:
  // Handles one message; called through DispatchMessage.
  virtual void ReceiveMessage(const Message& message) = 0;

 private:
  friend class internal::StationRegistry;
  std::shared_ptr<internal::ListenerState> state_;
};

}  // namespace TRN
