#pragma once

// The operating-system side of files and folders beyond the calls of
// qelcore/os/Files.h. Each function is a thin wrapper over the platform's
// calls; a port to another system replaces the file that defines them
// (posix/PlatformFileSystem.cpp here).

#include <optional>
#include <system_error>

#include <qelcore/UString.h>

namespace qelcore::filesupport::platform {

inline constexpr char16_t kPathSeparator = u'/';

// Each returns the operating system's error, or an empty code on success.
std::error_code CreateEmptyFile(const UString& path, bool exclusive);
// Removes a file (a folder is refused). A path that names nothing is no error.
std::error_code RemoveFile(const UString& path);
// Creates the folder and its missing parents; an existing folder is no error,
// anything else at the path is.
std::error_code CreateDirectories(const UString& path);
// Removes the folder and everything in it without following symbolic links.
std::error_code RemoveDirectoryTree(const UString& path);

// The value of an environment variable that names a path (NativePath.h), or
// nothing when it is unset or empty.
std::optional<UString> GetEnvironmentValue(const char* name);
// The user's home folder from the account database, for when HOME is unset
// (a path, as NativePath.h says).
std::optional<UString> GetAccountHomeDirectory();

}  // namespace qelcore::filesupport::platform
