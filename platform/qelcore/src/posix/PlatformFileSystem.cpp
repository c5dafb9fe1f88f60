/*
 * Gets paths from the environment and from the account database, treating an empty value like a
 * missing one.
 */
#include "filesupport/PlatformFileSystem.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <qelcore/filesupport/NativePath.h>

namespace qelcore::filesupport::platform {

std::optional<UString> GetEnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return PathFromNativeBytes(value);
}

std::optional<UString> GetAccountHomeDirectory() {
  long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit, hence the fallback size.
  std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // A missing account is not an error: the call returns 0 and leaves `found` null.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0')
    return std::nullopt;
  return PathFromNativeBytes(found->pw_dir);
}

}  // namespace qelcore::filesupport::platform
