/*
 * Creates and removes files and folders through the os layer and std::filesystem, handing failures
 * back as error codes for File and Dir to turn into exceptions.
 */
#include "filesupport/PlatformFileSystem.h"

#include <filesystem>

#include <qelcore/os/Files.h>

namespace qelcore::filesupport::platform {

// Only the error is kept; the opened handle goes away at the end of the statement.
std::error_code CreateEmptyFile(const UString& path, bool exclusive) {
  // Never waiting: a FIFO in the way fails at once instead of waiting for a
  // reader.
  return os::OpenFile(path,
                      {.access = os::Access::kWrite,
                       .disposition = exclusive ? os::Disposition::kCreateNew : os::Disposition::kCreateOrTruncate,
                       .flags = os::OpenFlags::kNeverWait})
      .error();
}

std::error_code RemoveFile(const UString& path) {
  const os::Expected<os::NativeName> native = os::ToNativeName(path);
  if (!native) return native.error();
  const std::error_code error = os::RemoveName(*native);
  // Judged after the attempt, not by a check beforehand, so a file that vanishes in between still
  // counts as removed.
  return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
}

std::error_code CreateDirectories(const UString& path) { return os::MakeFolders(path).error(); }

std::error_code RemoveDirectoryTree(const UString& path) {
  const os::Expected<os::NativeName> native = os::ToNativeName(path);
  if (!native) return native.error();
  std::error_code error;
  // The overload with an error code reports file system errors through `error` instead of throwing
  // filesystem_error.
  std::filesystem::remove_all(std::filesystem::path(*native), error);
  return error;
}

}  // namespace qelcore::filesupport::platform
