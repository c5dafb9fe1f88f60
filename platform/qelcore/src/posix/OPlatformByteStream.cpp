#include <qelcore/filesupport/OPlatformByteStream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qelcore/filesupport/FileException.h>

#include "posix/PosixFiles.h"

namespace qelcore::filesupport {

using posix::LastError;

OPlatformByteStream::OPlatformByteStream(const File& file, int flags) : path_(file.FullPath()) {
  constexpr std::string_view kAction = "cannot open file for writing";
  if (flags != kWriteExisting) throw file_exception(kAction, path_, std::make_error_code(std::errc::invalid_argument));
  // O_WRONLY alone already refuses a folder (EISDIR) and a missing file.
  do {
    descriptor_ = ::open(posix::NativePath(path_).c_str(), O_WRONLY | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) throw file_exception(kAction, path_, LastError());
}

OPlatformByteStream::~OPlatformByteStream() { ::close(descriptor_); }

void OPlatformByteStream::Write(const void* data, std::uint32_t byteCount) {
  if (const std::error_code error = posix::WriteAll(descriptor_, data, byteCount))
    throw file_exception("cannot write to file", path_, error);
}

void OPlatformByteStream::SetPosition(std::int64_t offset) {
  if (::lseek(descriptor_, offset, SEEK_SET) < 0)
    throw file_exception("cannot set position in file", path_, LastError());
}

std::int64_t OPlatformByteStream::GetPosition() {
  const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
  if (position < 0) throw file_exception("cannot get position in file", path_, LastError());
  return position;
}

void OPlatformByteStream::Flush() {
  if (::fsync(descriptor_) != 0) throw file_exception("cannot flush file", path_, LastError());
}

void OPlatformByteStream::SetLength(std::int64_t length) {
  int result;
  do {
    result = ::ftruncate(descriptor_, length);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw file_exception("cannot set length of file", path_, LastError());
}

std::int64_t OPlatformByteStream::GetLength() {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) throw file_exception("cannot get length of file", path_, LastError());
  return info.st_size;
}

}  // namespace qelcore::filesupport
