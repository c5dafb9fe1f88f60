#pragma once

// Files and folders as File and Dir need them, beyond the calls of
// qelcore/os/Files.h. The first four are made of those calls
// (filesupport/PlatformFileSystem.cpp); the environment and the account
// database are asked by the system's own calls, which a port to another
// system replaces (posix/PlatformFileSystem.cpp here).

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
