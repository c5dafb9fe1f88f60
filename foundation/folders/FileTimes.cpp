#include "FileTimes.h"

#include <qelcore/os/Files.h>

namespace OZR::foundation::platform {
namespace {

bool Earlier(const FileTime& a, const FileTime& b) {
  return a.seconds != b.seconds ? a.seconds < b.seconds : a.nanoseconds < b.nanoseconds;
}

}  // namespace

std::optional<FileTimes> ReadFileTimes(const UString& path) {
  const qelcore::os::Expected<qelcore::os::FileStatus> examined =
      qelcore::os::GetFileStatus(path, qelcore::os::Links::kFollow);
  if (!examined || !examined->modification) return std::nullopt;
  const qelcore::os::FileStatus& status = *examined;
  FileTimes times;
  times.modification = *status.modification;
  if (status.birth) {
    times.creation = *status.birth;
  } else {
    // The earlier stamp stands in for birth: change 90 against modification 100 gives 90; a
    // missing or later change time gives the modification time.
    const bool changeFirst = status.change && Earlier(*status.change, *status.modification);
    times.creation = changeFirst ? *status.change : *status.modification;
  }
  return times;
}

}  // namespace OZR::foundation::platform
