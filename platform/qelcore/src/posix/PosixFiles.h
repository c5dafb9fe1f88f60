#pragma once

// Helpers shared by the POSIX implementations of files and streams.

#include <cerrno>
#include <cstddef>
#include <system_error>

#include <qelcore/UString.h>

namespace qelcore::filesupport::posix {

// The path as the file system takes it (UTF-8 bytes).
UTF8String NativePath(const UString& path);

// The error that the last failed system call left in errno.
inline std::error_code LastError() { return {errno, std::system_category()}; }

// Writes all `size` bytes to `descriptor`, retrying after interruptions and
// short writes. Returns the error of the call that failed.
std::error_code WriteAll(int descriptor, const void* data, std::size_t size);

}  // namespace qelcore::filesupport::posix
