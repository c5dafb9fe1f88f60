/*
 * Represents a folder by its path, without trailing separators, and locates the folders that
 * belong to the user. Building a Dir from a path touches no disk; Exists, Create and Delete ask
 * the file system at each call. Create and Delete refuse an empty path and report failures as
 * dir_exception. PrefDir and UserDocsDir prefer environment variables and fall back to places
 * under the home folder.
 */
#include <qelcore/filesupport/Dir.h>

#include <optional>

#include <qelcore/config/Config.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>

#include "filesupport/PathJoin.h"
#include "filesupport/PlatformFileSystem.h"
#include "filesupport/UserDirsFile.h"

namespace qelcore::filesupport {
namespace {

// The size check keeps the root: "//" becomes "/", while "/a//" becomes "/a".
UString WithoutTrailingSeparators(UString path) {
  while (path.size() > 1 && path.back() == platform::kPathSeparator) path.pop_back();
  return path;
}

bool IsAbsolute(const UString& path) { return !path.empty() && path.front() == platform::kPathSeparator; }

// An absolute path from an XDG variable; relative values are ignored, as the
// XDG base directory rules ask.
std::optional<UString> AbsolutePathFromEnvironment(const char* name) {
  std::optional<UString> value = platform::GetEnvironmentValue(name);
  if (value && !IsAbsolute(*value)) value.reset();
  return value;
}

// The account database is asked only when HOME is unset or empty; if neither source gives a
// folder, the search ends in an exception.
UString HomeDirectory() {
  if (std::optional<UString> home = platform::GetEnvironmentValue("HOME")) return WithoutTrailingSeparators(*home);
  if (std::optional<UString> home = platform::GetAccountHomeDirectory()) return WithoutTrailingSeparators(*home);
  throw dir_exception("cannot find the home folder of the user", UString(),
                      std::make_error_code(std::errc::no_such_file_or_directory));
}

Dir ConfigHome() {
  if (std::optional<UString> configHome = AbsolutePathFromEnvironment("XDG_CONFIG_HOME")) return Dir(*configHome);
  return Dir(Dir(HomeDirectory()), u".config");
}

void RequirePath(const UString& path, std::string_view action) {
  if (path.empty()) throw dir_exception(action, path, std::make_error_code(std::errc::invalid_argument));
}

}  // namespace

Dir::Dir(const UString& path) : path_(WithoutTrailingSeparators(path)) {}

Dir::Dir(const Dir& parent, const UString& name) : path_(WithoutTrailingSeparators(JoinPath(parent.path_, name))) {}

bool Dir::Exists() const {
  // A path that cannot be examined (no search permission) counts as missing.
  return os::GetPathKind(path_).value_or(os::PathKind::kMissing) == os::PathKind::kDirectory;
}

void Dir::Create() const {
  constexpr std::string_view kAction = "cannot create folder";
  RequirePath(path_, kAction);
  if (const std::error_code error = platform::CreateDirectories(path_)) throw dir_exception(kAction, path_, error);
}

void Dir::Delete() const {
  constexpr std::string_view kAction = "cannot delete folder";
  RequirePath(path_, kAction);
  // A path that cannot be examined counts as missing, as for Exists.
  switch (os::GetPathKind(path_).value_or(os::PathKind::kMissing)) {
    case os::PathKind::kMissing:
      // A missing folder is already the wanted result, so Delete may be repeated.
      return;
    case os::PathKind::kDirectory:
      break;
    case os::PathKind::kFile:
    case os::PathKind::kOther:
      // Stops here so that RemoveDirectoryTree is not let loose on something other than a folder.
      throw dir_exception(kAction, path_, std::make_error_code(std::errc::not_a_directory));
  }
  if (const std::error_code error = platform::RemoveDirectoryTree(path_)) throw dir_exception(kAction, path_, error);
}

Dir Dir::PrefDir() {
  // With a configuration home of /home/u/.config, company A, application B and internal version
  // 1.0, this gives /home/u/.config/A/B/1.0. JoinPath drops empty names, so an identity field that
  // is not set yet shortens the path; set the identity before calling this.
  return Dir(Dir(Dir(ConfigHome(), config::GetCompanyName()), config::GetApplicationName()),
             config::GetClientInternalVersion());
}

Dir Dir::UserDocsDir() {
  // The environment variable wins over the entry in user-dirs.dirs, which wins over the plain
  // Documents folder.
  if (std::optional<UString> documents = AbsolutePathFromEnvironment("XDG_DOCUMENTS_DIR")) return Dir(*documents);
  const UString home = HomeDirectory();
  const File userDirs(ConfigHome(), u"user-dirs.dirs");
  // A file that cannot be read is treated like one without the entry: both lead to the default
  // below.
  if (const os::Expected<os::FileBytes> text = os::ReadWholeFile(userDirs.FullPath())) {
    if (std::optional<UString> documents = FindUserDirEntry(text->View(), "XDG_DOCUMENTS_DIR", home))
      return Dir(*documents);
  }
  return Dir(Dir(home), u"Documents");
}

}  // namespace qelcore::filesupport
