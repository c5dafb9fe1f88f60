#include <qelcore/os/FileHandle.h>

#include <unistd.h>

namespace qelcore::os {

void FileHandle::Reset() noexcept {
  // Linux frees the descriptor even when close reports an error, so a retry
  // after EINTR could close a descriptor another thread has just opened.
  if (native_ != kNoNativeHandle) ::close(static_cast<int>(native_));
  native_ = kNoNativeHandle;
}

FileRef Standard(StandardStream stream) noexcept {
  switch (stream) {
    case StandardStream::kInput:
      return FileRef::FromNative(STDIN_FILENO);
    case StandardStream::kOutput:
      return FileRef::FromNative(STDOUT_FILENO);
    case StandardStream::kError:
      break;
  }
  return FileRef::FromNative(STDERR_FILENO);
}

}  // namespace qelcore::os
