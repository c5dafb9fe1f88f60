#pragma once

// The operating-system side of reading a property-list file; a port to another
// system replaces the file that defines it (posix/ReadFileBytes.cpp here).

#include <string>
#include <system_error>

#include <qelcore/UString.h>

namespace qelcore::proplist::platform {

// Reads the whole content of the file at path into bytes. Returns the
// operating system's error (bytes then unspecified), or an empty code.
std::error_code ReadFileBytes(const UString& path, std::string& bytes);

}  // namespace qelcore::proplist::platform
