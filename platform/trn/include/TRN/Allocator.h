#pragma once

#include <cstddef>

#include <TRN/Export.h>

namespace TRN {

// The allocator for objects that the messaging layer frees on its side of the
// library boundary (for example the reference count of a shared message), so
// that memory is always returned to the allocator it came from, whichever
// library created the object.
//
// A block from Allocate(size) is suitably aligned for any fundamental type and
// goes back through Dispose(block, size) with the same size; Dispose of a null
// block does nothing. Blocks come from the system allocator. Safe from any
// thread. Allocate throws std::bad_alloc when memory runs out.
class TRN_API Allocator {
 public:
  static void* Allocate(std::size_t size);
  static void Dispose(void* block, std::size_t size) noexcept;
};

}  // namespace TRN
