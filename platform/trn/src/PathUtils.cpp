/*
 * Joins and splits paths as plain text; only ExistsOnDisk asks the file system. Directory, file
 * and extension parts are cut at the two offsets from SplitPath, so put end to end they give the
 * path back.
 */
#include <TRN/PathUtils.h>

#include <qelcore/filesupport/PathParts.h>
#include <qelcore/os/Files.h>

namespace TRN::PathUtils {
namespace {

using qelcore::UString;

constexpr char16_t kSeparator = u'/';
constexpr char16_t kExtensionMark = u'.';

}  // namespace

UString MakeFullPath(const UString& drive, const UString& directory, const UString& name, const UString& extension) {
  UString path;
  // The 2 leaves room for the separator and the extension mark.
  path.reserve(drive.size() + directory.size() + name.size() + extension.size() + 2);
  path += drive;
  path += directory;
  // Directory "a", name "b" and extension "txt" give "a/b.txt", as do "a/" and ".txt". An empty
  // directory adds no slash, which would make the path absolute.
  if (!directory.empty() && directory.back() != kSeparator) path += kSeparator;
  path += name;
  if (!extension.empty() && extension.front() != kExtensionMark) path += kExtensionMark;
  path += extension;
  return path;
}

UString GetDrivePart(const UString&) { return UString(); }

UString GetDirectoryPart(const UString& path) {
  return path.substr(0, qelcore::filesupport::SplitPath(path).nameStart);
}

UString GetFullDirectoryPart(const UString& path) { return GetDrivePart(path) + GetDirectoryPart(path); }

UString GetFilePart(const UString& path) {
  const qelcore::filesupport::PathParts parts = qelcore::filesupport::SplitPath(path);
  return path.substr(parts.nameStart, parts.extensionStart - parts.nameStart);
}

UString GetExtensionPart(const UString& path) {
  return path.substr(qelcore::filesupport::SplitPath(path).extensionStart);
}

UString AddTrailingSlash(const UString& path) {
  // An empty path stays empty, as a lone slash would name the root.
  if (path.empty() || path.back() == kSeparator) return path;
  UString result;
  result.reserve(path.size() + 1);
  result += path;
  result += kSeparator;
  return result;
}

// A link is examined itself, so one whose target is missing still exists.
bool ExistsOnDisk(const UString& path) {
  return qelcore::os::GetFileStatus(path, qelcore::os::Links::kDoNotFollow).has_value();
}

}  // namespace TRN::PathUtils
