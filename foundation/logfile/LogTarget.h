#pragma once

#include <system_error>

#include <ozr/foundation/OZRTypes.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/os/NativeName.h>

namespace OZR::foundation::logfile {

// A log's path as a file and as the name the file system knows it by, made
// once when the path is set so that a record converts nothing (made in
// AppendFile.cpp, beside the log's other calls of the file system). Immutable
// once made; any thread may read it.
struct LogTarget {
  explicit LogTarget(const UString& path);

  qelcore::filesupport::File file;
  // Empty for a path that names no file (see qelcore/filesupport/NativePath.h):
  // such a log opens nothing, and `nameError` says why.
  qelcore::os::NativeName openName;
  std::error_code nameError;
};

}  // namespace OZR::foundation::logfile
