#include <TRN/PathUtils.h>

#include <string_view>

#include "FileStatus.h"

namespace TRN::PathUtils {
namespace {

using qelcore::UString;

constexpr char16_t kSeparator = u'/';
constexpr char16_t kExtensionMark = u'.';

// Where the last component starts: just after the last separator.
std::size_t FileStart(std::u16string_view path) {
  const std::size_t separator = path.rfind(kSeparator);
  return separator == std::u16string_view::npos ? 0 : separator + 1;
}

// Where the extension of the last component starts (path.size() when it has
// none). Leading dots are part of the name.
std::size_t ExtensionStart(std::u16string_view path) {
  const std::size_t fileStart = FileStart(path);
  const std::size_t nameStart = path.find_first_not_of(kExtensionMark, fileStart);
  if (nameStart == std::u16string_view::npos) return path.size();
  const std::size_t mark = path.rfind(kExtensionMark);
  return mark == std::u16string_view::npos || mark < nameStart ? path.size() : mark;
}

}  // namespace

UString MakeFullPath(const UString& drive, const UString& directory, const UString& name, const UString& extension) {
  UString path;
  path.reserve(drive.size() + directory.size() + name.size() + extension.size() + 2);
  path += drive;
  path += directory;
  if (!directory.empty() && directory.back() != kSeparator) path += kSeparator;
  path += name;
  if (!extension.empty() && extension.front() != kExtensionMark) path += kExtensionMark;
  path += extension;
  return path;
}

UString GetDrivePart(const UString&) { return UString(); }

UString GetDirectoryPart(const UString& path) { return path.substr(0, FileStart(path)); }

UString GetFullDirectoryPart(const UString& path) { return GetDrivePart(path) + GetDirectoryPart(path); }

UString GetFilePart(const UString& path) {
  const std::size_t start = FileStart(path);
  return path.substr(start, ExtensionStart(path) - start);
}

UString GetExtensionPart(const UString& path) { return path.substr(ExtensionStart(path)); }

UString AddTrailingSlash(const UString& path) {
  if (path.empty() || path.back() == kSeparator) return path;
  UString result;
  result.reserve(path.size() + 1);
  result += path;
  result += kSeparator;
  return result;
}

bool ExistsOnDisk(const UString& path) { return platform::DirectoryEntryExists(path); }

}  // namespace TRN::PathUtils
