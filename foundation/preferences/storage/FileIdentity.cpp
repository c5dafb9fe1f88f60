/*
 * Takes the identity of a file from a single status call, so its fields belong together, and gives
 * nothing for anything but a regular file.
 */
#include "FileIdentity.h"

#include <qelcore/os/Files.h>

namespace OZR::foundation::platform {
namespace {

std::int64_t Nanoseconds(const std::optional<qelcore::os::Timestamp>& time) {
  // 2 seconds and 5 nanoseconds give 2000000005; a time that is absent counts as 0.
  return time ? time->seconds * 1'000'000'000 + time->nanoseconds : 0;
}

}  // namespace

std::optional<FileIdentity> GetFileIdentity(const qelcore::filesupport::File& file) {
  const qelcore::os::Expected<qelcore::os::FileStatus> status =
      qelcore::os::GetFileStatus(file.FullPath(), qelcore::os::Links::kFollow);
  if (!status || status->kind != qelcore::os::PathKind::kFile) return std::nullopt;
  return FileIdentity{status->device, status->inode, status->size, Nanoseconds(status->modification),
                      Nanoseconds(status->change)};
}

}  // namespace OZR::foundation::platform
