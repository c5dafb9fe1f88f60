#pragma once

#include <cstddef>
#include <new>

#include <qelcore/Export.h>

namespace qelcore::utility {

// The allocator behind every UString and UTF8String of the core layer.
//
// Allocate and Dispose form a matched pair: a block obtained with Allocate(n)
// goes back through Dispose(p, n) with the same size. Small blocks are served
// by the system allocator's thread-local size-class caches, which already give
// the small-block behaviour that string storage needs, so this layer adds no
// pool of its own. Safe from any thread. Allocate throws std::bad_alloc.
class QELCORE_API SmallBlockAllocator {
 public:
  static void* Allocate(std::size_t size);
  static void Dispose(void* block, std::size_t size) noexcept;
};

// Standard-library allocator adaptor over SmallBlockAllocator. Stateless: all
// instances compare equal, so strings move and swap without reallocation.
template <class T>
class SmallBlockAllocatorT {
 public:
  using value_type = T;

  SmallBlockAllocatorT() noexcept = default;
  template <class U>
  SmallBlockAllocatorT(const SmallBlockAllocatorT<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(SmallBlockAllocator::Allocate(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { SmallBlockAllocator::Dispose(block, count * sizeof(T)); }

  template <class U>
  bool operator==(const SmallBlockAllocatorT<U>&) const noexcept {
    return true;
  }
};

}  // namespace qelcore::utility
