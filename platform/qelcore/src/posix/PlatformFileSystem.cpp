#include "filesupport/PlatformFileSystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <qelcore/filesupport/NativePath.h>
#include <qelcore/os/Files.h>

namespace qelcore::filesupport::platform {

std::error_code CreateEmptyFile(const UString& path, bool exclusive) {
  // O_NONBLOCK: a FIFO in the way fails at once instead of waiting for a reader.
  const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | (exclusive ? O_EXCL : O_TRUNC);
  std::error_code error;
  os::OpenFile(path, flags, 0666, error);
  return error;
}

std::error_code RemoveFile(const UString& path) {
  std::error_code error;
  const std::optional<UTF8String> native = os::NativeName(path, error);
  if (!native) return error;
  error = os::RemoveNativeName(native->c_str());
  return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
}

std::error_code CreateDirectories(const UString& path) {
  bool made = false;
  return os::MakeFolders(path, made);
}

std::error_code RemoveDirectoryTree(const UString& path) {
  std::error_code error;
  if (const std::optional<UTF8String> native = os::NativeName(path, error))
    std::filesystem::remove_all(std::filesystem::path(native->c_str()), error);
  return error;
}

std::optional<UString> GetEnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return PathFromNativeBytes(value);
}

std::optional<UString> GetAccountHomeDirectory() {
  long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0')
    return std::nullopt;
  return PathFromNativeBytes(found->pw_dir);
}

}  // namespace qelcore::filesupport::platform
