#pragma once

#include <system_error>
#include <type_traits>

#include <qelcore/Export.h>

namespace qelcore::os {

// Failures that the seam itself finds, for which the system has no number of
// its own. Each is a case of a general std::errc and compares equal to it
// (`error == std::errc::invalid_argument` holds for kNotRegularFile), and
// reads as that errc does, so a caller that tests for the general case, or
// shows the reason, sees what it saw when the seam reported the errc itself;
// a caller that must tell the case apart from the system's own errc of the
// same kind compares with the case. Any thread.
enum class FileError {
  // An open with OpenFlags::kRegularFileOnly found something else (a folder,
  // a FIFO, a device): a case of std::errc::invalid_argument.
  kNotRegularFile = 1,
};

QELCORE_API const std::error_category& FileErrorCategory() noexcept;

inline std::error_code make_error_code(FileError error) noexcept {
  return {static_cast<int>(error), FileErrorCategory()};
}

}  // namespace qelcore::os

template <>
struct std::is_error_code_enum<qelcore::os::FileError> : std::true_type {};
