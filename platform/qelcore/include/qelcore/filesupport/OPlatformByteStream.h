#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <qelcore/Export.h>
#include <qelcore/UString.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/os/FileHandle.h>
#include <qelcore/os/NativeName.h>

namespace qelcore::filesupport {

// An unbuffered output byte stream on a regular file. The stream owns the
// open file and closes it when destroyed. Every Write hands its bytes to the
// file system before it returns, so another process (or a later stream) sees
// them at once; Flush additionally forces them to the storage device.
//
// Only a regular file is opened: a folder, a FIFO, a device or a socket is
// refused, and opening never waits (for a FIFO's reader, say).
//
// One thread at a time may use a stream. Every failure raises file_exception
// naming the file and the operating system's reason; a failed Write may have
// written part of its bytes. Not guaranteed: that writes of other processes
// stay out of the middle of a Write, except as WriteTogether says.
class QELCORE_API OPlatformByteStream {
 public:
  // Open the existing file for writing and keep its contents; the position
  // starts at 0. A missing file, a folder or a file that may not be written is
  // refused.
  static constexpr int kWriteExisting = 1;
  // Open the file for appending, creating it empty when it is missing (an
  // existing file is never emptied): every write goes to the end of the file
  // as it is at that moment, wherever other processes have moved it, and the
  // position is not used.
  static constexpr int kAppend = 2;

  // The most bytes the system takes in one write; see WriteTogether.
  static constexpr std::size_t kMaxBytesPerSystemWrite = 0x7ffff000;

  // `flags` must be kWriteExisting or kAppend; any other value raises
  // file_exception.
  OPlatformByteStream(const File& file, int flags);
  // The same with `openName`, the file's OpenName converted beforehand.
  OPlatformByteStream(const File& file, const os::NativeName& openName, int flags);
  // The name by which the file system knows `file`; empty for a path that
  // names none (see NativePath.h), which a stream then refuses to open.
  static os::NativeName OpenName(const File& file);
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

  // Writes `first` and then `second` as Write would. When together they are at
  // most kMaxBytesPerSystemWrite bytes they go out in one system call, so on a
  // kAppend stream they reach the file as one piece that no other writer's
  // bytes can split (on a local file system). Longer ones take several calls.
  void WriteTogether(std::span<const std::byte> first, std::span<const std::byte> second);
  // The same for any number of pieces, one after another: up to
  // kMaxPiecesPerSystemWrite of them, of at most kMaxBytesPerSystemWrite bytes
  // together, go out in one system call.
  static constexpr std::size_t kMaxPiecesPerSystemWrite = 1024;
  void WriteTogether(std::span<const std::span<const std::byte>> pieces);

  // Waits until this stream holds the file's exclusive advisory lock, which it
  // then keeps until it is destroyed. It keeps out only writers that take the
  // lock too.
  void LockExclusive();

 private:
  void WritePieces(std::span<const std::span<const std::byte>> pieces);

  UString path_;         // named in failures
  os::FileHandle file_;  // the open file
  // The stream's position, and where the file's own position stands (-1 when
  // unknown). Moving the position costs nothing until the next Write.
  std::int64_t position_ = 0;
  std::int64_t systemPosition_ = 0;
  bool appending_ = false;
};

}  // namespace qelcore::filesupport
