#include <qelcore/filesupport/File.h>

#include <qelcore/filesupport/FileException.h>

#include "filesupport/PathJoin.h"
#include "filesupport/PlatformFileSystem.h"

namespace qelcore::filesupport {
namespace {

// Offset of the extension's "." in `name`, or npos. Dots that open the name
// belong to the title.
UString::size_type ExtensionOffset(const UString& name) {
  const UString::size_type titleStart = name.find_first_not_of(u'.');
  if (titleStart == UString::npos) return UString::npos;
  const UString::size_type dot = name.rfind(u'.');
  return dot != UString::npos && dot > titleStart ? dot : UString::npos;
}

}  // namespace

File::File(const UString& path) : path_(path) {}

File::File(const Dir& folder, const UString& name) : path_(JoinPath(folder.FullPath(), name)) {}

bool File::Exists() const { return platform::GetPathKind(path_) == platform::PathKind::kFile; }

void File::Create(bool exclusive) const {
  if (const std::error_code error = platform::CreateEmptyFile(path_, exclusive))
    throw file_exception("cannot create file", path_, error);
}

void File::Delete() const {
  if (const std::error_code error = platform::RemoveFile(path_))
    throw file_exception("cannot delete file", path_, error);
}

UString File::GetName() const {
  const UString::size_type separator = path_.rfind(platform::kPathSeparator);
  return separator == UString::npos ? path_ : path_.substr(separator + 1);
}

UString File::GetTitle() const {
  UString name = GetName();
  const UString::size_type dot = ExtensionOffset(name);
  if (dot != UString::npos) name.erase(dot);
  return name;
}

UString File::GetExtension(bool withoutDot) const {
  const UString name = GetName();
  const UString::size_type dot = ExtensionOffset(name);
  if (dot == UString::npos) return UString();
  return name.substr(withoutDot ? dot + 1 : dot);
}

Dir File::Parent() const {
  const UString::size_type separator = path_.rfind(platform::kPathSeparator);
  if (separator == UString::npos) return Dir();
  return Dir(separator == 0 ? UString(1, platform::kPathSeparator) : path_.substr(0, separator));
}

}  // namespace qelcore::filesupport
