/*
 * Forwards blocks to the global operator new and delete; Dispose must get the size passed to
 * Allocate.
 */
#include <qelcore/utility/SmallBlockAllocator.h>

namespace qelcore::utility {

void* SmallBlockAllocator::Allocate(std::size_t size) { return ::operator new(size); }

void SmallBlockAllocator::Dispose(void* block, std::size_t size) noexcept { ::operator delete(block, size); }

}  // namespace qelcore::utility
