#pragma once

#include <cstdint>
#include <optional>

#include <qelcore/filesupport/File.h>

namespace OZR::foundation::platform {

// What tells one state of a file from another: the file it is (device and
// inode, so a file put in its place by a rename differs), its size and its
// modification and status-change times. Two equal identities of one path mean
// that nobody replaced or wrote the file in between, as far as the file
// system keeps the times.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedNanoseconds = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the regular file at `file` (links followed), or nothing when
// there is none or it cannot be examined (FileIdentity.cpp, on qelcore/os).
std::optional<FileIdentity> GetFileIdentity(const qelcore::filesupport::File& file);

}  // namespace OZR::foundation::platform
