#pragma once

// The operating-system side of files and folders. Each function is a thin
// wrapper over the platform's calls; a port to another system replaces the
// file that defines them (posix/PlatformFileSystem.cpp here).

#include <optional>
#include <string>
#include <system_error>

#include <qelcore/UString.h>

namespace qelcore::filesupport::platform {

inline constexpr char16_t kPathSeparator = u'/';

enum class PathKind { kMissing, kFile, kDirectory, kOther };

// What the path names, following symbolic links. A path that cannot be
// examined (a dangling link, no search permission) counts as missing.
PathKind GetPathKind(const UString& path);

// Each returns the operating system's error, or an empty code on success.
std::error_code CreateEmptyFile(const UString& path, bool exclusive);
// Removes a file (a folder is refused). A path that names nothing is no error.
std::error_code RemoveFile(const UString& path);
// Creates the folder and its missing parents; an existing folder is no error,
// anything else at the path is.
std::error_code CreateDirectories(const UString& path);
// Removes the folder and everything in it without following symbolic links.
std::error_code RemoveDirectoryTree(const UString& path);

// The value of an environment variable, or nothing when it is unset or empty.
std::optional<UString> GetEnvironmentValue(const char* name);
// The user's home folder from the account database, for when HOME is unset.
std::optional<UString> GetAccountHomeDirectory();
// The whole content of a small file, or nothing when it cannot be read.
std::optional<std::string> ReadFileText(const UString& path);

}  // namespace qelcore::filesupport::platform
