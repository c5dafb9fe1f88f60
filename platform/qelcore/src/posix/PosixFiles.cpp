/*
 * Converts paths to native bytes and writes whole buffers to a descriptor.
 */
#include "posix/PosixFiles.h"

#include <unistd.h>

#include <qelcore/utility/Unicode.h>

namespace qelcore::filesupport::posix {

UTF8String NativePath(const UString& path) { return utility::UTF16ToUTF8(path); }

std::error_code WriteAll(int descriptor, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(descriptor, next, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    // After a short write only the rest is offered: if 4 of 10 bytes went out, the next call gets
    // 6.
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

}  // namespace qelcore::filesupport::posix
