/*
 * Wraps the path of a file. Exists, Create and Delete go to the file system, while the name,
 * title, extension and parent are cut from the string at the offsets that SplitPath returns,
 * whether or not the file exists.
 */
#include <qelcore/filesupport/File.h>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/filesupport/PathParts.h>
#include <qelcore/os/Files.h>

#include "filesupport/PathJoin.h"
#include "filesupport/PlatformFileSystem.h"

namespace qelcore::filesupport {

File::File(const UString& path) : path_(path) {}

File::File(const Dir& folder, const UString& name) : path_(JoinPath(folder.FullPath(), name)) {}

bool File::Exists() const {
  // A path that cannot be examined (no search permission) counts as missing.
  return os::GetPathKind(path_).value_or(os::PathKind::kMissing) == os::PathKind::kFile;
}

// Without `exclusive`, an existing file is emptied; with it, an existing file is an error.
void File::Create(bool exclusive) const {
  if (const std::error_code error = platform::CreateEmptyFile(path_, exclusive))
    throw file_exception("cannot create file", path_, error);
}

void File::Delete() const {
  if (const std::error_code error = platform::RemoveFile(path_))
    throw file_exception("cannot delete file", path_, error);
}

UString File::GetName() const { return path_.substr(SplitPath(path_).nameStart); }

UString File::GetTitle() const {
  const PathParts parts = SplitPath(path_);
  // For "/a/b.tar.gz" the name starts at 3 and the extension at 8, so the title is "b.tar" and the
  // extension ".gz".
  return path_.substr(parts.nameStart, parts.extensionStart - parts.nameStart);
}

UString File::GetExtension(bool withoutDot) const {
  const PathParts parts = SplitPath(path_);
  // No extension is marked by an offset equal to the size; skipping a dot from there would make
  // substr throw.
  if (parts.extensionStart == path_.size()) return UString();
  return path_.substr(withoutDot ? parts.extensionStart + 1 : parts.extensionStart);
}

Dir File::Parent() const {
  // The separator before the name, if any: the root keeps its one.
  const std::size_t nameStart = SplitPath(path_).nameStart;
  if (nameStart == 0) return Dir();
  // "/a/b" has its name at 3 and gives "/a"; "/a" has its name at 1 and gives "/".
  return Dir(nameStart == 1 ? path_.substr(0, 1) : path_.substr(0, nameStart - 1));
}

}  // namespace qelcore::filesupport
