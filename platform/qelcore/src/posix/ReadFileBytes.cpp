/*
 * Loads a whole file into a string, with a guard that closes the descriptor on every return.
 * Errors come back as codes, and `bytes` is meaningful only on success, since a failed read leaves
 * it partly filled.
 */
#include "proplist/ReadFileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/PosixFiles.h"

namespace qelcore::proplist::platform {
namespace {

class ScopedDescriptor {
 public:
  explicit ScopedDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~ScopedDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  // A copy would close the same descriptor twice.
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace

std::error_code ReadFileBytes(const UString& path, std::string& bytes) {
  using filesupport::posix::LastError;
  const ScopedDescriptor file(::open(filesupport::posix::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return LastError();
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return LastError();
  // A folder can be opened for reading, so it has to be refused here.
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  // The size is a hint: read until the end, so a file that grows or shrinks
  // meanwhile is still read whole.
  bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    // The spare byte lets a 100-byte file end without growth: the first read fills 100 of 101, the
    // second returns 0. A reported size of 0 starts at 1 byte and doubles.
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return {};
}

}  // namespace qelcore::proplist::platform
