/*
 * Ties a listener to a shared state that can outlive it.
 */
#include <TRN/Listener.h>

#include "ListenerState.h"
#include "StationRegistry.h"

namespace TRN {

Listener::Listener() : state_(std::make_shared<internal::ListenerState>(this)) {}

Listener::~Listener() { StopListening(); }

void Listener::DispatchMessage(const Message& message) { ReceiveMessage(message); }

// Stop comes first: from then on Add refuses the listener and no new delivery enters, so the wait
// has an end.
void Listener::StopListening() {
  state_->Stop();
  internal::StationRegistry::Get().RemoveEverywhere(*this);
  internal::StationRegistry::WaitForDeliveries(*state_);
}

}  // namespace TRN
