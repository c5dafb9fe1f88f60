#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include <TRN/Exception.h>

namespace TRN {

// A counted reference to an object that implements interface I (an interface
// whose first two virtual operations are AddRef and Release, normally one
// derived from TRN::IRefCounted). Copying calls AddRef, dropping calls
// Release, moving hands the reference over without either.
//
// From a raw pointer there are two ways in, and the choice is explicit:
//   InterfaceRef<I>(p)        adds a reference of its own (p's owner keeps its);
//   InterfaceRef<I>::Adopt(p) takes over a reference that p's owner already
//                             holds (for example one handed out by a factory).
//
// Calling through an empty reference (-> or *) throws NullInterfaceException;
// Get() returns nullptr instead. One InterfaceRef object is not for concurrent
// use by several threads; distinct references to the same object are.
template <class I>
class InterfaceRef {
 public:
  InterfaceRef() noexcept = default;
  InterfaceRef(std::nullptr_t) noexcept {}

  // Adds a reference to `object` (unless it is null).
  explicit InterfaceRef(I* object) noexcept : object_(object) {
    if (object_) object_->AddRef();
  }

  // Takes over a reference that the caller holds on `object`; no AddRef.
  static InterfaceRef Adopt(I* object) noexcept {
    InterfaceRef ref;
    ref.object_ = object;
    return ref;
  }

  InterfaceRef(const InterfaceRef& other) noexcept : InterfaceRef(other.object_) {}
  InterfaceRef(InterfaceRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

  // From a reference to a derived interface or a concrete class.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, I*>>>
  InterfaceRef(const InterfaceRef<U>& other) noexcept : InterfaceRef(other.Get()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, I*>>>
  InterfaceRef(InterfaceRef<U>&& other) noexcept : object_(other.Detach()) {}

  ~InterfaceRef() {
    if (object_) object_->Release();
  }

  InterfaceRef& operator=(InterfaceRef other) noexcept {
    Swap(other);
    return *this;
  }

  I* operator->() const { return &Checked(); }
  I& operator*() const { return Checked(); }

  // The object, or nullptr for an empty reference; no reference is added.
  I* Get() const noexcept { return object_; }

  // Hands the reference to the caller (who must Release it later) and leaves
  // this one empty; the counterpart of Adopt.
  [[nodiscard]] I* Detach() noexcept { return std::exchange(object_, nullptr); }

  // Drops the reference, if any.
  void Reset() noexcept { InterfaceRef().Swap(*this); }

  void Swap(InterfaceRef& other) noexcept { std::swap(object_, other.object_); }

  explicit operator bool() const noexcept { return object_ != nullptr; }

  template <class U>
  friend bool operator==(const InterfaceRef& a, const InterfaceRef<U>& b) noexcept {
    return a.Get() == b.Get();
  }
  friend bool operator==(const InterfaceRef& a, std::nullptr_t) noexcept { return a.object_ == nullptr; }

 private:
  I& Checked() const {
    if (!object_) throw NullInterfaceException();
    return *object_;
  }

  I* object_ = nullptr;
};

}  // namespace TRN

template <class I>
struct std::hash<TRN::InterfaceRef<I>> {
  std::size_t operator()(const TRN::InterfaceRef<I>& ref) const noexcept { return std::hash<I*>{}(ref.Get()); }
};
