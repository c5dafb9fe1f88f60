#pragma once

#include <cstdint>

#include <qelcore/Export.h>
#include <qelcore/UString.h>
#include <qelcore/filesupport/File.h>

namespace qelcore::filesupport {

// An unbuffered output byte stream on an existing file. The stream owns the
// open file and closes it when destroyed. Every Write hands its bytes to the
// file system before it returns, so another process (or a later stream) sees
// them at once; Flush additionally forces them to the storage device.
//
// One thread at a time may use a stream. Every failure raises file_exception
// naming the file and the operating system's reason; a failed Write may have
// written part of its bytes.
class QELCORE_API OPlatformByteStream {
 public:
  // Open the existing file for writing and keep its contents; the position
  // starts at 0. A missing file, a folder or a file that may not be written is
  // refused.
  static constexpr int kWriteExisting = 1;

  // `flags` must be kWriteExisting; any other value raises file_exception.
  OPlatformByteStream(const File& file, int flags);
  OPlatformByteStream(const OPlatformByteStream&) = delete;
  OPlatformByteStream& operator=(const OPlatformByteStream&) = delete;

  // Closes the file. An error reported by the close is ignored.
  virtual ~OPlatformByteStream();

  // Writes all `byteCount` bytes at the current position and moves past them.
  virtual void Write(const void* data, std::uint32_t byteCount);
  // Moves the position to `offset` bytes from the start; beyond the end is
  // allowed (a later Write leaves a gap of zero bytes), a negative offset is not.
  virtual void SetPosition(std::int64_t offset);
  virtual std::int64_t GetPosition();
  // Forces the bytes written so far to the storage device.
  virtual void Flush();
  // Cuts the file to `length` bytes or extends it with zero bytes; the position
  // does not move.
  virtual void SetLength(std::int64_t length);
  // The file's length in bytes.
  virtual std::int64_t GetLength();

 private:
  UString path_;
  int descriptor_ = -1;  // the platform's handle of the open file
  // The stream's position, and where the file's own position stands (-1 when
  // unknown). Moving the position costs nothing until the next Write.
  std::int64_t position_ = 0;
  std::int64_t systemPosition_ = 0;
};

}  // namespace qelcore::filesupport
