#include <qelcore/os/ScopedDescriptor.h>

#include <unistd.h>

namespace qelcore::os {

void ScopedDescriptor::Reset(int descriptor) noexcept {
  // Linux frees the descriptor even when close reports an error, so a retry
  // after EINTR could close a descriptor another thread has just opened.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
}

}  // namespace qelcore::os
