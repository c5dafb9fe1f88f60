/*
 * Writes bytes to a file at a position that the stream tracks itself. position_ says where the
 * next write belongs and systemPosition_ where the file handle stands. SetPosition changes only
 * the first, and WritePieces, through which all the write calls go, seeks when the two differ. The
 * stream either writes an existing file or appends, and appending also creates a missing file.
 * Errors of the system are thrown as file_exception with the path.
 */
#include <qelcore/filesupport/OPlatformByteStream.h>

#include <algorithm>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>

namespace qelcore::filesupport {

// The limits of the class must equal those of the os layer, since WriteTogether cuts its groups by
// them; a mismatch stops the build.
static_assert(OPlatformByteStream::kMaxBytesPerSystemWrite == os::kMostBytesGathered);
static_assert(OPlatformByteStream::kMaxPiecesPerSystemWrite == os::kMostPiecesGathered);

OPlatformByteStream::OPlatformByteStream(const File& file, int flags)
    : OPlatformByteStream(file, OpenName(file), flags) {}

os::NativeName OPlatformByteStream::OpenName(const File& file) {
  // A path that names no file gets the empty name, which opens nothing; the
  // constructor then reports why.
  return os::ToNativeName(file.FullPath()).value_or(os::NativeName());
}

// openName is what gets opened, while path_ is kept for the error messages.
OPlatformByteStream::OPlatformByteStream(const File& file, const os::NativeName& openName, int flags)
    : path_(file.FullPath()), appending_(flags == kAppend) {
  constexpr std::string_view kAction = "cannot open file for writing";
  // The flags are compared as whole values, so a combination of the two is refused as well.
  if (flags != kWriteExisting && flags != kAppend)
    throw file_exception(kAction, path_, std::make_error_code(std::errc::invalid_argument));
  // OpenName dropped the reason for a failed conversion, so the conversion is repeated here to
  // report it.
  if (openName.empty()) {
    const os::Expected<os::NativeName> native = os::ToNativeName(path_);
    if (!native) throw file_exception(kAction, path_, native.error());
  }
  // Writing alone already refuses a folder (is_a_directory), and opening an
  // existing file a missing one.
  os::Expected<os::FileHandle> opened = os::OpenFile(
      openName, {.access = os::Access::kWrite,
                 .disposition = appending_ ? os::Disposition::kCreateOrOpen : os::Disposition::kOpenExisting,
                 .flags = appending_ ? os::OpenFlags::kAppend | os::OpenFlags::kRegularFileOnly
                                     : os::OpenFlags::kRegularFileOnly});
  // Tested before the general failure so that this case gets its own message.
  if (opened.error() == os::FileError::kNotRegularFile)
    throw file_exception("cannot write to what is not a regular file", path_, opened.error());
  if (!opened) throw file_exception(kAction, path_, opened.error());
  file_ = std::move(*opened);
}

OPlatformByteStream::~OPlatformByteStream() = default;

void OPlatformByteStream::Write(const void* data, std::uint32_t byteCount) {
  const std::span<const std::byte> piece(static_cast<const std::byte*>(data), byteCount);
  WritePieces(std::span(&piece, 1));
}

void OPlatformByteStream::WriteTogether(std::span<const std::byte> first, std::span<const std::byte> second) {
  const std::span<const std::byte> pieces[] = {first, second};
  WritePieces(pieces);
}

// Splits a long list into groups that one system write can take: with a limit of n, 2n + 1 pieces
// need three groups. If a later group fails, the earlier ones are already in the file. An empty
// list writes nothing.
void OPlatformByteStream::WriteTogether(std::span<const std::span<const std::byte>> pieces) {
  while (!pieces.empty()) {
    const std::size_t count = std::min(pieces.size(), kMaxPiecesPerSystemWrite);
    WritePieces(pieces.first(count));
    pieces = pieces.subspan(count);
  }
}

void OPlatformByteStream::WritePieces(std::span<const std::span<const std::byte>> pieces) {
  // An appending stream writes at the end whatever the position.
  if (!appending_ && systemPosition_ != position_) {
    const os::Expected<std::int64_t> moved = os::Seek(file_, position_, os::SeekFrom::kStart);
    if (!moved) throw file_exception("cannot set position in file", path_, moved.error());
    // Recorded as soon as the seek has succeeded, so that the two positions agree before the
    // write.
    systemPosition_ = position_;
  }
  std::int64_t byteCount = 0;
  for (const std::span<const std::byte>& piece : pieces) byteCount += static_cast<std::int64_t>(piece.size());
  if (const std::error_code error = os::WriteAll(file_, pieces)) {
    // Part of the bytes may have been written: take the position from the
    // file (-1, unknown, when it cannot tell).
    systemPosition_ = position_ = os::Seek(file_, 0, os::SeekFrom::kCurrent).value_or(-1);
    throw file_exception("cannot write to file", path_, error);
  }
  // Assignment runs from right to left: position_ moves on first and systemPosition_ copies it.
  // Five bytes written at 10 leave both at 15, and the next write in sequence needs no seek.
  systemPosition_ = position_ += byteCount;
}

void OPlatformByteStream::LockExclusive() {
  if (const std::error_code error = os::LockExclusive(file_)) throw file_exception("cannot lock file", path_, error);
}

void OPlatformByteStream::SetPosition(std::int64_t offset) {
  if (offset < 0)
    throw file_exception("cannot set position in file", path_, std::make_error_code(std::errc::invalid_argument));
  // No system call is made here; several calls in a row cost at most one seek, at the next write.
  position_ = offset;
}

std::int64_t OPlatformByteStream::GetPosition() { return position_; }

// The stream keeps no buffer of its own, so this only asks the system to bring what was written to
// disk.
void OPlatformByteStream::Flush() {
  if (const std::error_code error = os::SyncToDisk(file_)) throw file_exception("cannot flush file", path_, error);
}

// Leaves position_ as it was, even when the file becomes shorter than that.
void OPlatformByteStream::SetLength(std::int64_t length) {
  if (const std::error_code error = os::SetLength(file_, length))
    throw file_exception("cannot set length of file", path_, error);
}

std::int64_t OPlatformByteStream::GetLength() {
  // Seeking to the end reads the length and leaves the file's own position
  // there, so the common append (SetPosition(GetLength()), Write) needs no
  // further seek.
  const os::Expected<std::int64_t> end = os::Seek(file_, 0, os::SeekFrom::kEnd);
  if (!end) throw file_exception("cannot get length of file", path_, end.error());
  // position_ stays unchanged, so asking for the length does not move the next write: a write that
  // belongs elsewhere seeks back first.
  systemPosition_ = *end;
  return *end;
}

}  // namespace qelcore::filesupport
