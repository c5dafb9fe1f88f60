#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <qelcore/UString.h>
#include <qelcore/filesupport/NativePath.h>
#include <qelcore/utility/Unicode.h>

namespace qelcore::filesupport::testing {

// A test folder path as the file classes take it.
inline UString PathText(const std::filesystem::path& path) { return PathFromNativeBytes(path.native()); }

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Permission bits do not stop the superuser, so tests that rely on them are
// skipped (or replaced by another failure) when running as root.
inline bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace qelcore::filesupport::testing
