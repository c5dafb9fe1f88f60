/*
 * Reads a path's modification and creation times through statx, following symbolic links; a path
 * that cannot be converted or examined gives nothing.
 */
#include "../FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <qelcore/utility/Unicode.h>

namespace OZR::foundation::platform {
namespace {

FileTime ToFileTime(const struct statx_timestamp& stamp) { return FileTime{stamp.tv_sec, stamp.tv_nsec}; }

bool Earlier(const struct statx_timestamp& a, const struct statx_timestamp& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace

std::optional<FileTimes> ReadFileTimes(const UString& path) {
  // The system call stops at the first null character, so a path with one inside would name a
  // different file.
  if (path.empty() || path.find(u'\0') != UString::npos) return std::nullopt;
  qelcore::UTF8String nativePath;
  try {
    // File names are UTF-8 here; a path with no UTF-8 form names no file
    // (a replacement character would name another one).
    nativePath = qelcore::utility::UTF16ToUTF8(path, qelcore::utility::IllFormed::kThrow);
  } catch (const qelcore::utility::EncodingError&) {
    return std::nullopt;
  }
  struct statx status;
  if (::statx(AT_FDCWD, nativePath.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME | STATX_MTIME | STATX_CTIME, &status) !=
      0)
    return std::nullopt;
  // A successful call may still leave fields unfilled; stx_mask tells which ones hold a value.
  if ((status.stx_mask & STATX_MTIME) == 0) return std::nullopt;
  FileTimes times;
  times.modification = ToFileTime(status.stx_mtime);
  if ((status.stx_mask & STATX_BTIME) != 0) {
    times.creation = ToFileTime(status.stx_btime);
  } else {
    // With no birth time, the earlier stamp stands in: change 90 and modification 100 give 90,
    // change 120 gives 100.
    const bool changeFirst = (status.stx_mask & STATX_CTIME) != 0 && Earlier(status.stx_ctime, status.stx_mtime);
    times.creation = ToFileTime(changeFirst ? status.stx_ctime : status.stx_mtime);
  }
  return times;
}

}  // namespace OZR::foundation::platform
