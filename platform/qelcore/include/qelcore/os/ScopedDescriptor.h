#pragma once

#include <utility>

#include <qelcore/Export.h>

namespace qelcore::os {

// Owns an open file descriptor and closes it when it goes. Move-only; an empty
// one holds -1. Not thread-safe: one owner at a time, as with the descriptor
// itself. A failure to close is ignored (the descriptor is gone either way);
// a caller that must know whether buffered data reached the file syncs or
// closes it with os::Close (Files.h).
class QELCORE_API ScopedDescriptor {
 public:
  ScopedDescriptor() noexcept = default;
  explicit ScopedDescriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  ~ScopedDescriptor() { Reset(); }
  ScopedDescriptor(ScopedDescriptor&& other) noexcept : descriptor_(other.Release()) {}
  ScopedDescriptor& operator=(ScopedDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

  bool IsOpen() const noexcept { return descriptor_ >= 0; }
  int Get() const noexcept { return descriptor_; }
  // Gives up ownership: the caller closes what this returns.
  int Release() noexcept { return std::exchange(descriptor_, -1); }
  // Closes the descriptor held and takes `descriptor` in its place.
  void Reset(int descriptor = -1) noexcept;

 private:
  int descriptor_ = -1;
};

}  // namespace qelcore::os
