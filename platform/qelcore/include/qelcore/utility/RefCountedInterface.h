#pragma once

#include <qelcore/Export.h>

namespace qelcore::utility {

// An object whose life is ended by its reference count. The first virtual
// operation adds a reference, the second releases one; the object deletes
// itself when the last reference goes. Counted objects are held through
// boost::intrusive_ptr (see intrusive_ptr_add_ref and intrusive_ptr_release in
// RefCountedObject.h), never deleted directly. Both operations may be called
// from any thread.
class QELCORE_API RefCountedInterface {
 public:
  virtual void AddRef() const noexcept = 0;
  virtual void Release() const noexcept = 0;

 protected:
  RefCountedInterface() = default;
  RefCountedInterface(const RefCountedInterface&) = default;
  RefCountedInterface& operator=(const RefCountedInterface&) = default;
  virtual ~RefCountedInterface();
};

}  // namespace qelcore::utility
