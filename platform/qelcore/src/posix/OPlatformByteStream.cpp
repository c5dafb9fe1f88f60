#include <qelcore/filesupport/OPlatformByteStream.h>

#include <fcntl.h>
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
  if (systemPosition_ != position_) {
    if (::lseek(descriptor_, position_, SEEK_SET) < 0)
      throw file_exception("cannot set position in file", path_, LastError());
    systemPosition_ = position_;
  }
  if (const std::error_code error = posix::WriteAll(descriptor_, data, byteCount)) {
    // Part of the bytes may have been written: take the position from the file.
    systemPosition_ = position_ = ::lseek(descriptor_, 0, SEEK_CUR);
    throw file_exception("cannot write to file", path_, error);
  }
  systemPosition_ = position_ += byteCount;
}

void OPlatformByteStream::SetPosition(std::int64_t offset) {
  if (offset < 0)
    throw file_exception("cannot set position in file", path_, std::make_error_code(std::errc::invalid_argument));
  position_ = offset;
}

std::int64_t OPlatformByteStream::GetPosition() { return position_; }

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
  // Seeking to the end reads the length and leaves the file's own position
  // there, so the common append (SetPosition(GetLength()), Write) needs no
  // further seek.
  const off_t end = ::lseek(descriptor_, 0, SEEK_END);
  if (end < 0) throw file_exception("cannot get length of file", path_, LastError());
  systemPosition_ = end;
  return end;
}

}  // namespace qelcore::filesupport
