#include "filesupport/PlatformFileSystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <qelcore/utility/Unicode.h>

#include "posix/PosixFiles.h"

namespace qelcore::filesupport::platform {

using posix::LastError;
using posix::NativePath;

PathKind GetPathKind(const UString& path) {
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) != 0) return PathKind::kMissing;
  if (S_ISREG(info.st_mode)) return PathKind::kFile;
  if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

std::error_code CreateEmptyFile(const UString& path, bool exclusive) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  int descriptor;
  do {
    descriptor = ::open(NativePath(path).c_str(), flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return LastError();
  ::close(descriptor);
  return {};
}

std::error_code RemoveFile(const UString& path) {
  if (::unlink(NativePath(path).c_str()) != 0 && errno != ENOENT) return LastError();
  return {};
}

std::error_code CreateDirectories(const UString& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(NativePath(path).c_str()), error);
  return error;
}

std::error_code RemoveDirectoryTree(const UString& path) {
  std::error_code error;
  std::filesystem::remove_all(std::filesystem::path(NativePath(path).c_str()), error);
  return error;
}

std::optional<UString> GetEnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return utility::UTF8ToUTF16(value);
}

std::optional<UString> GetAccountHomeDirectory() {
  long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0')
    return std::nullopt;
  return utility::UTF8ToUTF16(found->pw_dir);
}

std::optional<std::string> ReadFileText(const UString& path) {
  std::ifstream stream(NativePath(path).c_str(), std::ios::binary);
  if (!stream) return std::nullopt;
  std::ostringstream text;
  text << stream.rdbuf();
  if (stream.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace qelcore::filesupport::platform
