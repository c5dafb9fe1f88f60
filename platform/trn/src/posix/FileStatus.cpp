#include "../FileStatus.h"

#include <sys/stat.h>

#include <qelcore/utility/Unicode.h>

namespace TRN::platform {

bool DirectoryEntryExists(std::u16string_view path) {
  // No entry name is empty or holds a NUL, which would also cut the C string short.
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
  try {
    // File names are UTF-8 here; text that has no UTF-8 form names no entry.
    const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(path, qelcore::utility::IllFormed::kThrow);
    struct stat status;
    return ::lstat(utf8.c_str(), &status) == 0;
  } catch (const qelcore::utility::EncodingError&) {
    return false;
  }
}

}  // namespace TRN::platform
