#include <qelcore/utility/RefCountedObject.h>

namespace qelcore::utility {

RefCountedInterface::~RefCountedInterface() = default;

RefCountedObject::~RefCountedObject() = default;

void RefCountedObject::AddRef() const noexcept { refCount_.fetch_add(1, std::memory_order_relaxed); }

void RefCountedObject::Release() const noexcept {
  // Release orders this owner's writes before the deletion; the acquire on the
  // last decrement makes every other owner's writes visible to the destructor.
  if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

}  // namespace qelcore::utility
