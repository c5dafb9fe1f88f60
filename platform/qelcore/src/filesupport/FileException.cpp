/*
 * Builds the exceptions for files and folders. The message reads as the action, the quoted path
 * and the reason, and the parts are also stored separately for handlers that need them.
 */
#include <qelcore/filesupport/FileException.h>

#include <qelcore/utility/Unicode.h>

namespace qelcore::filesupport {
namespace {

std::string Describe(std::string_view action, std::string_view path, const std::string& reason) {
  std::string text(action);
  text.append(" '").append(path).append("': ").append(reason);
  return text;
}

}  // namespace

path_exception::path_exception(std::string_view action, const UString& path, std::error_code reason)
    : path_exception(action, path, utility::UTF16ToUTF8(path), reason, reason.message()) {}

// The base class is initialized before the members, so Describe reads the UTF-8 path and the
// reason before they are moved away.
path_exception::path_exception(std::string_view action, const UString& path, UTF8String pathUTF8, std::error_code code,
                               std::string reason)
    : Error(Describe(action, pathUTF8, reason)),
      path_(path),
      pathUTF8_(std::move(pathUTF8)),
      code_(code),
      reason_(std::move(reason)) {}

path_exception::~path_exception() = default;
file_exception::~file_exception() = default;
dir_exception::~dir_exception() = default;

}  // namespace qelcore::filesupport
