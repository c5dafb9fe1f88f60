#pragma once

#include <atomic>

#include <qelcore/Export.h>
#include <qelcore/utility/RefCountedInterface.h>

namespace qelcore::utility {

// The usual implementation of RefCountedInterface: an atomic count that starts
// at zero, so the first boost::intrusive_ptr to a new object takes it to one.
// At zero the object deletes itself, once. A copy starts with a count of its
// own (zero); assignment leaves both counts alone.
//
// Derive virtually when several bases of one class are counted, so that the
// class has a single count.
class QELCORE_API RefCountedObject : public virtual RefCountedInterface {
 public:
  void AddRef() const noexcept override;
  void Release() const noexcept override;

  // The current count; for diagnostics and tests (it may change at once).
  int RefCount() const noexcept { return refCount_.load(std::memory_order_relaxed); }

 protected:
  RefCountedObject() noexcept = default;
  RefCountedObject(const RefCountedObject&) noexcept : RefCountedInterface() {}
  RefCountedObject& operator=(const RefCountedObject&) noexcept { return *this; }
  ~RefCountedObject() override;

 private:
  mutable std::atomic<int> refCount_{0};
};

// The hooks that boost::intrusive_ptr finds by argument-dependent lookup.
inline void intrusive_ptr_add_ref(const RefCountedInterface* object) noexcept { object->AddRef(); }
inline void intrusive_ptr_release(const RefCountedInterface* object) noexcept { object->Release(); }

}  // namespace qelcore::utility
