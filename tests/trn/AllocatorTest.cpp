/*
 * Checks the allocator's blocks from 1 byte to 1 MiB while all are held at once, so that an
 * overlap between them would show.
 */
#include <TRN/Allocator.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace TRN {
namespace {

TEST(AllocatorTest, BlocksAreAlignedWritableAndSeparate) {
  constexpr std::size_t kSizes[] = {1, 4, 24, 4096, std::size_t{1} << 20};
  void* blocks[std::size(kSizes)];
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    SCOPED_TRACE(kSizes[i]);
    blocks[i] = Allocator::Allocate(kSizes[i]);
    ASSERT_NE(blocks[i], nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % alignof(std::max_align_t), 0u);
    // Each block gets its own value, 1 to 5, over its full size, so bytes written by another block
    // stand out.
    std::memset(blocks[i], static_cast<int>(i + 1), kSizes[i]);
  }
  // Filling each block left every other block as it was.
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    SCOPED_TRACE(kSizes[i]);
    const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
    EXPECT_EQ(bytes[0], i + 1);
    EXPECT_EQ(bytes[kSizes[i] - 1], i + 1);
    Allocator::Dispose(blocks[i], kSizes[i]);
  }
  // Disposing of null must be harmless, even with a size other than 0.
  Allocator::Dispose(nullptr, 4);
}

}  // namespace
}  // namespace TRN
