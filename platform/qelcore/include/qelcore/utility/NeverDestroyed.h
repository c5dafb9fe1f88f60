#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace qelcore::utility {

// Holds a T that is made with the holder and never destroyed: the holder's own
// destructor is trivial, so a function-local static NeverDestroyed registers
// nothing to run at exit, and the T stays usable by code that runs while the
// process ends (destructors of other statics, exit handlers). Made once, it is
// as thread-safe as T; a function-local static is made exactly once.
//
// What the T holds is never released either; it stays reachable, so leak
// checkers do not report it. Not for objects whose destructor must run
// (files to flush, locks to give back).
template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& operator*() noexcept { return *get(); }
  T* operator->() noexcept { return get(); }
  T* get() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace qelcore::utility
