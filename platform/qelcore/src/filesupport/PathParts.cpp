/*
 * Finds the offsets at which the name and the extension of a path start; without an extension, the
 * second is the size of the path.
 */
#include <qelcore/filesupport/PathParts.h>

#include "filesupport/PlatformFileSystem.h"

namespace qelcore::filesupport {

PathParts SplitPath(std::u16string_view path) noexcept {
  constexpr char16_t kExtensionMark = u'.';
  const std::size_t separator = path.rfind(platform::kPathSeparator);
  const std::size_t nameStart = separator == std::u16string_view::npos ? 0 : separator + 1;
  const std::size_t titleStart = path.find_first_not_of(kExtensionMark, nameStart);
  const std::size_t mark = path.rfind(kExtensionMark);
  // The dot must follow the first character of the name that is not a dot: ".bashrc" has no
  // extension, and neither has "/a.b/c", whose dot belongs to a folder.
  const bool hasExtension =
      titleStart != std::u16string_view::npos && mark != std::u16string_view::npos && mark > titleStart;
  return PathParts{nameStart, hasExtension ? mark : path.size()};
}

}  // namespace qelcore::filesupport
