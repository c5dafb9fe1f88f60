/*
 * Forwards to the global operator new and sized delete, so Dispose must get the size given to
 * Allocate.
 */
#include <TRN/Allocator.h>

#include <new>

namespace TRN {

void* Allocator::Allocate(std::size_t size) { return ::operator new(size); }

void Allocator::Dispose(void* block, std::size_t size) noexcept { ::operator delete(block, size); }

}  // namespace TRN
