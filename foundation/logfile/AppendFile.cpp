/*
 * Carries out the log's file operations on a native name that is converted once, when a LogTarget
 * is built. A target without a usable name keeps the reason instead, and the functions that open,
 * make or remove a log test for an empty name before they use it. Writing, locking, measuring and
 * emptying work on the handle that a successful Open stored.
 */
#include "AppendFile.h"

#include <utility>

#include <qelcore/filesupport/Dir.h>

namespace OZR::foundation::logfile {

LogTarget::LogTarget(const UString& path) : file(path) {
  qelcore::os::Expected<qelcore::os::NativeName> native = qelcore::os::ToNativeName(file.FullPath());
  if (native)
    openName = std::move(*native);
  else
    nameError = native.error();
  // The empty path names no file either, as the system's open says.
  if (openName.empty() && !nameError) nameError = std::make_error_code(std::errc::no_such_file_or_directory);
}

std::error_code AppendFile::Open(const LogTarget& target) {
  if (target.openName.empty()) return target.nameError;
  constexpr qelcore::os::OpenOptions kOptions{
      .access = qelcore::os::Access::kWrite,
      .disposition = qelcore::os::Disposition::kCreateOrOpen,
      .flags = qelcore::os::OpenFlags::kAppend | qelcore::os::OpenFlags::kRegularFileOnly};
  qelcore::os::Expected<qelcore::os::FileHandle> opened = qelcore::os::OpenFile(target.openName, kOptions);
  // kCreateOrOpen makes a missing file itself, so this error points to a missing folder; any other
  // failure is returned without a second try.
  if (!opened && opened.error() == std::errc::no_such_file_or_directory) {
    const qelcore::filesupport::Dir folder = target.file.Parent();
    if (folder != qelcore::filesupport::Dir::PrefDir()) return opened.error();
    // A folder that cannot be made shows as the file's own failure.
    if (MakeLogFolder(folder.FullPath())) return opened.error();
    opened = qelcore::os::OpenFile(target.openName, kOptions);
  }
  if (!opened) return opened.error();
  // The handle is replaced only here, so an Open that fails leaves `file_` as it was.
  file_ = std::move(*opened);
  return {};
}

std::error_code AppendFile::Write(std::span<const std::byte> bytes) {
  return qelcore::os::WriteAll(file_, bytes.data(), bytes.size());
}

std::error_code AppendFile::Write(std::span<const std::span<const std::byte>> pieces) {
  return qelcore::os::WriteAll(file_, pieces);
}

std::error_code AppendFile::LockExclusive() { return qelcore::os::LockExclusive(file_); }

qelcore::os::Expected<std::int64_t> AppendFile::Length() {
  // The seek moves the file position, which does not disturb later writes: the file is opened with
  // kAppend, so they go to the end regardless.
  return qelcore::os::Seek(file_, 0, qelcore::os::SeekFrom::kEnd);
}

std::error_code AppendFile::Empty() { return qelcore::os::SetLength(file_, 0); }

std::error_code MakeWholeLog(const LogTarget& target, std::span<const std::byte> bytes) {
  if (target.openName.empty()) return target.nameError;
  return qelcore::os::MakeCompleteFile(target.openName, bytes);
}

std::error_code RemoveLogFile(const LogTarget& target) {
  // A path that cannot be examined is left as a missing one is.
  const qelcore::os::Expected<qelcore::os::PathKind> kind = qelcore::os::GetPathKind(target.file.FullPath());
  if (!kind || *kind != qelcore::os::PathKind::kFile) return {};
  if (target.openName.empty()) return target.nameError;
  const std::error_code error = qelcore::os::RemoveName(target.openName);
  // The file can vanish between the check above and the removal; its name is gone either way, so
  // that counts as success.
  return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
}

std::error_code MakeLogFolder(const UString& path) { return qelcore::os::MakeFolders(path).error(); }

}  // namespace OZR::foundation::logfile
