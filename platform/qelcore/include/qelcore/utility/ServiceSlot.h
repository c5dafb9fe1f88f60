#pragma once

#include <utility>

#include <qelcore/threads/Mutex.h>
#include <qelcore/utility/NeverDestroyed.h>

namespace qelcore::utility {

// The slot of a replaceable process-wide service: the one instance that a
// getter hands out and that the host (or a test) replaces with its own.
// `Pointer` is the counted pointer the service's getter returns
// (std::shared_ptr, boost::shared_ptr, TRN::InterfaceRef, ...).
//
// Lifetime: the slot and the service in it are never destroyed, so code that
// runs while the process ends (a static destructor, an exit handler) may still
// get the service. Keep the slot in a function-local static, which is made on
// first use whatever the order in which the statics of the process are made
// (a slot anywhere else leaks the service it holds last).
//
// Get and Set are safe from any thread. Get hands out a counted reference, so
// a caller keeps the service it got while another thread replaces it. The
// service is called outside the slot's lock, so a slow service blocks no one
// else; a replaced service is released outside the lock, so its destructor
// may use the slot again. Not guaranteed: that two Gets racing a Set see the
// same service.
template <class T, template <class> class Pointer>
class ServiceSlot {
 public:
  using Service = Pointer<T>;
  using MakeDefault = Service (*)();

  // With a `makeDefault`, an empty slot makes its default on the next Get (on
  // first use, and again after Set with an empty pointer); without one, an
  // empty slot gives an empty pointer. The default is made under the lock,
  // so it is made once; what makeDefault throws passes to the caller of Get
  // and leaves the slot empty.
  explicit ServiceSlot(MakeDefault makeDefault = nullptr) noexcept : makeDefault_(makeDefault) {}
  ServiceSlot(const ServiceSlot&) = delete;
  ServiceSlot& operator=(const ServiceSlot&) = delete;

  Service Get() {
    threads::MutexLock lock(state_->mutex);
    if (!state_->service && makeDefault_) state_->service = makeDefault_();
    return state_->service;
  }

  // Installs `service`; an empty pointer empties the slot.
  void Set(Service service) {
    Service previous;
    {
      threads::MutexLock lock(state_->mutex);
      previous = std::exchange(state_->service, std::move(service));
    }
  }

 private:
  struct State {
    threads::Mutex mutex;
    Service service QEL_GUARDED_BY(mutex);
  };

  const MakeDefault makeDefault_;
  NeverDestroyed<State> state_;
};

}  // namespace qelcore::utility
