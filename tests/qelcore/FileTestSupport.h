#pragma once

#include <unistd.h>

#include <filesystem>

#include <qelcore/UString.h>
#include <qelcore/filesupport/NativePath.h>
#include <qelcore/utility/Unicode.h>

namespace qelcore::filesupport::testing {

// A test folder path as the file classes take it.
inline UString PathText(const std::filesystem::path& path) { return PathFromNativeBytes(path.native()); }

// Permission bits do not stop the superuser, so tests that rely on them are
// skipped (or replaced by another failure) when running as root.
inline bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace qelcore::filesupport::testing
