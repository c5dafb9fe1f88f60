#pragma once

#include <atomic>
#include <cstdint>

#include <TRN/Export.h>

namespace TRN {

// Base of every counted interface. Its two operations are the first two
// virtual slots of each interface derived from it: AddRef takes one more
// reference to the object, Release drops one and destroys the object when the
// last one goes. Nobody deletes an interface pointer directly, hence the
// protected, non-virtual destructor. Both operations are safe from any thread.
class TRN_API IRefCounted {
 public:
  virtual void AddRef() noexcept = 0;
  virtual void Release() noexcept = 0;

 protected:
  IRefCounted() = default;
  IRefCounted(const IRefCounted&) = default;
  IRefCounted& operator=(const IRefCounted&) = default;
  ~IRefCounted() = default;
};

// Implements AddRef and Release of the given interfaces with one atomic count
// shared by all of them; the object deletes itself when the count falls to
// zero. The count starts at zero: the first reference is taken by wrapping the
// new object in an InterfaceRef (its pointer constructor adds one), e.g.
//   TRN::InterfaceRef<IBatchOperation> op(new MyOperation(...));
// Concrete classes derive from RefCountedImpl<I1, I2, ...> and are only ever
// created with new.
template <class... Interfaces>
class RefCountedImpl : public Interfaces... {
 public:
  void AddRef() noexcept final { count_.fetch_add(1, std::memory_order_relaxed); }

  void Release() noexcept final {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // The number of references held now; meant for tests and diagnostics, since
  // another thread may change it at any moment.
  std::uint32_t RefCount() const noexcept { return count_.load(std::memory_order_relaxed); }

 protected:
  RefCountedImpl() = default;
  // A copy is a new object with references of its own.
  RefCountedImpl(const RefCountedImpl& other) : Interfaces(other)... {}
  RefCountedImpl& operator=(const RefCountedImpl&) = delete;
  virtual ~RefCountedImpl() = default;

 private:
  std::atomic<std::uint32_t> count_{0};
};

}  // namespace TRN
