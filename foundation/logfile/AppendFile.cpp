#include "AppendFile.h"

#include <fcntl.h>
#include <sys/uio.h>

#include <algorithm>
#include <optional>

#include <qelcore/filesupport/Dir.h>
#include <qelcore/os/Files.h>

namespace OZR::foundation::logfile {

LogTarget::LogTarget(const UString& path) : file(path) {
  if (std::optional<UTF8String> native = qelcore::os::NativeName(file.FullPath(), nameError))
    openName = std::move(*native);
  // The empty path names no file either, as the system's open says.
  if (openName.empty() && !nameError) nameError = std::make_error_code(std::errc::no_such_file_or_directory);
}

std::error_code AppendFile::Open(const LogTarget& target) {
  if (target.openName.empty()) return target.nameError;
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT;
  std::error_code error;
  bool notRegular = false;
  descriptor_ = qelcore::os::OpenRegularNativeFile(target.openName.c_str(), kFlags, 0666, error, notRegular);
  if (descriptor_.IsOpen() || error != std::errc::no_such_file_or_directory) return error;
  const qelcore::filesupport::Dir folder = target.file.Parent();
  if (folder != qelcore::filesupport::Dir::PrefDir()) return error;
  // A folder that cannot be made shows as the file's own failure.
  if (MakeLogFolder(folder.FullPath())) return error;
  descriptor_ = qelcore::os::OpenRegularNativeFile(target.openName.c_str(), kFlags, 0666, error, notRegular);
  return error;
}

std::error_code AppendFile::Write(std::span<const std::byte> bytes) {
  return qelcore::os::WriteAll(descriptor_.Get(), bytes.data(), bytes.size());
}

std::error_code AppendFile::Write(std::span<const std::span<const std::byte>> pieces) {
  static_assert(kMaxPiecesPerWrite <= IOV_MAX);
  iovec systemPieces[kMaxPiecesPerWrite];
  while (!pieces.empty()) {
    const std::size_t count = std::min(pieces.size(), kMaxPiecesPerWrite);
    for (std::size_t i = 0; i < count; ++i)
      systemPieces[i] = {const_cast<std::byte*>(pieces[i].data()), pieces[i].size()};
    if (const std::error_code error = qelcore::os::WriteAll(descriptor_.Get(), std::span<iovec>(systemPieces, count)))
      return error;
    pieces = pieces.subspan(count);
  }
  return {};
}

std::error_code AppendFile::LockExclusive() { return qelcore::os::LockExclusive(descriptor_.Get()); }

std::error_code AppendFile::GetLength(std::int64_t& length) {
  std::error_code error;
  length = qelcore::os::Seek(descriptor_.Get(), 0, qelcore::os::SeekFrom::kEnd, error);
  return error;
}

std::error_code AppendFile::Empty() { return qelcore::os::SetLength(descriptor_.Get(), 0); }

std::error_code MakeWholeLog(const LogTarget& target, std::span<const std::byte> bytes) {
  if (target.openName.empty()) return target.nameError;
  return qelcore::os::MakeCompleteNativeFile(target.openName.c_str(), bytes, 0666);
}

std::error_code RemoveLogFile(const LogTarget& target) {
  if (qelcore::os::GetPathKind(target.file.FullPath()) != qelcore::os::PathKind::kFile) return {};
  if (target.openName.empty()) return target.nameError;
  const std::error_code error = qelcore::os::RemoveNativeName(target.openName.c_str());
  return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
}

std::error_code MakeLogFolder(const UString& path) {
  bool made = false;
  return qelcore::os::MakeFolders(path, made);
}

}  // namespace OZR::foundation::logfile
