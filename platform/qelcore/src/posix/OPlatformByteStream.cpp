/*
 * Writes to a regular file while tracking two offsets: position_, where the caller wants the next
 * write, and systemPosition_, where the descriptor stands. Setting the position only records the
 * wish. The public write methods turn their data into iovec pieces and pass them to WritePieces,
 * which seeks if the two offsets differ and then moves both on. Failures are thrown as
 * file_exception with the stream's path.
 */
#include <qelcore/filesupport/OPlatformByteStream.h>

#include <fcntl.h>
#include <sys/uio.h>

#include <algorithm>
#include <climits>
#include <optional>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>

namespace qelcore::filesupport {

OPlatformByteStream::OPlatformByteStream(const File& file, int flags)
    : OPlatformByteStream(file, OpenName(file), flags) {}

UTF8String OPlatformByteStream::OpenName(const File& file) {
  // A path that names no file gets the empty name, which opens nothing; the
  // constructor then reports why.
  std::error_code error;
  std::optional<UTF8String> native = os::NativeName(file.FullPath(), error);
  return native ? std::move(*native) : UTF8String();
}

OPlatformByteStream::OPlatformByteStream(const File& file, const UTF8String& openName, int flags)
    : path_(file.FullPath()), appending_(flags == kAppend) {
  constexpr std::string_view kAction = "cannot open file for writing";
  // The flags are alternatives, not bits to combine: a value equal to neither constant is refused
  // before anything is opened.
  if (flags != kWriteExisting && flags != kAppend)
    throw file_exception(kAction, path_, std::make_error_code(std::errc::invalid_argument));
  // O_WRONLY alone already refuses a folder (EISDIR), and without O_CREAT a
  // missing file.
  const int openFlags = O_WRONLY | (appending_ ? O_APPEND | O_CREAT : 0);
  std::error_code error;
  // The delegating constructor passes on only a name, not an error, so an empty name makes the
  // conversion run again to learn the reason.
  if (openName.empty() && !os::NativeName(path_, error)) throw file_exception(kAction, path_, error);
  bool notRegular = false;
  descriptor_ = os::OpenRegularNativeFile(openName.c_str(), openFlags, 0666, error, notRegular);
  if (notRegular) throw file_exception("cannot write to what is not a regular file", path_, error);
  if (!descriptor_.IsOpen()) throw file_exception(kAction, path_, error);
}

OPlatformByteStream::~OPlatformByteStream() = default;

void OPlatformByteStream::Write(const void* data, std::uint32_t byteCount) {
  // An iovec has no const form, hence the cast; writing only reads the bytes.
  iovec piece{const_cast<void*>(data), byteCount};
  WritePieces(std::span<iovec>(&piece, 1));
}

void OPlatformByteStream::WriteTogether(std::span<const std::byte> first, std::span<const std::byte> second) {
  iovec pieces[] = {{const_cast<std::byte*>(first.data()), first.size()},
                    {const_cast<std::byte*>(second.data()), second.size()}};
  WritePieces(pieces);
}

void OPlatformByteStream::WriteTogether(std::span<const std::span<const std::byte>> pieces) {
  static_assert(kMaxPiecesPerSystemWrite <= IOV_MAX);
  iovec systemPieces[kMaxPiecesPerSystemWrite];
  while (!pieces.empty()) {
    // Longer lists go out in batches: were the limit 16, 40 pieces would go as 16, 16 and 8. If a
    // later batch fails, the earlier ones are already in the file.
    const std::size_t count = std::min(pieces.size(), kMaxPiecesPerSystemWrite);
    for (std::size_t i = 0; i < count; ++i)
      systemPieces[i] = {const_cast<std::byte*>(pieces[i].data()), pieces[i].size()};
    WritePieces(std::span<iovec>(systemPieces, count));
    pieces = pieces.subspan(count);
  }
}

void OPlatformByteStream::WritePieces(std::span<iovec> pieces) {
  // An appending stream writes at the end whatever the position.
  if (!appending_ && systemPosition_ != position_) {
    std::error_code error;
    if (os::Seek(descriptor_.Get(), position_, os::SeekFrom::kStart, error) < 0)
      throw file_exception("cannot set position in file", path_, error);
    systemPosition_ = position_;
  }
  // Summed before the write, because WriteAll receives the pieces as a mutable span and their
  // lengths need not survive it.
  std::int64_t byteCount = 0;
  for (const iovec& piece : pieces) byteCount += static_cast<std::int64_t>(piece.iov_len);
  if (const std::error_code error = os::WriteAll(descriptor_.Get(), pieces)) {
    // Part of the bytes may have been written: take the position from the file.
    std::error_code seekError;
    systemPosition_ = position_ = os::Seek(descriptor_.Get(), 0, os::SeekFrom::kCurrent, seekError);
    throw file_exception("cannot write to file", path_, error);
  }
  // Both offsets end up equal, so consecutive writes need no seek: from 100, pieces of 20 and 5
  // bytes leave both at 125.
  systemPosition_ = position_ += byteCount;
}

void OPlatformByteStream::LockExclusive() {
  if (const std::error_code error = os::LockExclusive(descriptor_.Get()))
    throw file_exception("cannot lock file", path_, error);
}

// Makes no system call; the seek, and any error from it, comes with the next write. A refused
// offset leaves the old position in force.
void OPlatformByteStream::SetPosition(std::int64_t offset) {
  if (offset < 0)
    throw file_exception("cannot set position in file", path_, std::make_error_code(std::errc::invalid_argument));
  position_ = offset;
}

std::int64_t OPlatformByteStream::GetPosition() { return position_; }

void OPlatformByteStream::Flush() {
  if (const std::error_code error = os::SyncToDisk(descriptor_.Get()))
    throw file_exception("cannot flush file", path_, error);
}

// Neither offset changes here. After cutting a file from 100 bytes to 40, a stream positioned at
// 100 still has 100 as its position.
void OPlatformByteStream::SetLength(std::int64_t length) {
  if (const std::error_code error = os::SetLength(descriptor_.Get(), length))
    throw file_exception("cannot set length of file", path_, error);
}

std::int64_t OPlatformByteStream::GetLength() {
  // Seeking to the end reads the length and leaves the file's own position
  // there, so the common append (SetPosition(GetLength()), Write) needs no
  // further seek.
  std::error_code error;
  const std::int64_t end = os::Seek(descriptor_.Get(), 0, os::SeekFrom::kEnd, error);
  if (end < 0) throw file_exception("cannot get length of file", path_, error);
  // Only the descriptor's offset is updated. With position_ at 20 and a length of 500, the next
  // non-appending write sees the difference and seeks back to 20.
  systemPosition_ = end;
  return end;
}

}  // namespace qelcore::filesupport
