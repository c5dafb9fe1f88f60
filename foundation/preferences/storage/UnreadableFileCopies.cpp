#include "UnreadableFileCopies.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <qelcore/os/Files.h>
#include <qelcore/utility/Unicode.h>

#include "../PreferencesTrace.h"

namespace OZR::foundation {
namespace {

namespace os = qelcore::os;
using qelcore::UString;

constexpr std::string_view kCopyMark = ".unreadable-";

// The present time in UTC as "20170601T101500.250Z".
std::string UtcStamp() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return stamp;
}

// Makes the new name `copy` hold the bytes of the file `original` (both in the
// file system's bytes): a second link, else a new file with its bytes and
// permission bits. Fails with std::errc::file_exists when `copy` is taken; a
// copy that cannot be finished is removed.
std::error_code KeepAs(const os::NativeName& original, const os::NativeName& copy) {
  std::error_code error = os::AddName(original, copy);
  if (!error || error == std::errc::file_exists) return error;
  const os::Expected<os::FileHandle> source = os::OpenFile(original, {});
  if (!source) return source.error();
  const os::Expected<os::FileStatus> status = os::GetFileStatus(*source);
  if (!status) return status.error();
  std::vector<char> bytes(static_cast<std::size_t>(status->size));
  if ((error = os::ReadExactly(*source, bytes.data(), bytes.size()))) return error;
  os::Expected<os::FileHandle> target = os::OpenFile(copy, {.access = os::Access::kWrite,
                                                            .disposition = os::Disposition::kCreateNew,
                                                            .permissions = os::Permissions::kPrivate});
  if (!target) return target.error();
  error = os::WriteAll(*target, bytes.data(), bytes.size());
  if (!error) error = os::SetPermissions(*target, status->permissions);
  const std::error_code closeError = os::Close(*target);
  if (!error) error = closeError;
  // A copy that cannot be removed either stays, cut short, beside the file.
  if (error) static_cast<void>(os::RemoveName(copy));
  return error;
}

// Removes the oldest copies named "<name><kCopyMark>..." in `folder` beyond
// kMaxUnreadableCopies. The names sort as their times do.
void RemoveOldCopies(const os::NativeName& folderName, const os::NativeName& name) {
  const os::Expected<os::FileHandle> folder = os::OpenFile(folderName, {.flags = os::OpenFlags::kFolderOnly});
  if (!folder) return;
  const os::NativeName prefix = name + os::NativeName(kCopyMark);
  std::vector<os::NativeName> copies;
  // Copies that cannot be listed or removed stay.
  static_cast<void>(os::ForEachEntry(*folder, [&](const os::NativeName& entry) {
    if (entry.starts_with(prefix)) copies.push_back(entry);
  }));
  if (copies.size() <= kMaxUnreadableCopies) return;
  std::sort(copies.begin(), copies.end());
  for (std::size_t i = 0; i + kMaxUnreadableCopies < copies.size(); ++i)
    static_cast<void>(os::RemoveNameIn(*folder, copies[i]));
}

}  // namespace

std::error_code KeepUnreadableFile(const qelcore::filesupport::File& file) {
  // The bytes are those of the file a link leads to, and are kept beside it.
  const os::Expected<UString> followed = os::FollowLinks(file.FullPath());
  if (!followed) {
    TracePreferencesProblem(
        "'" + TraceText(file.FullPath()) +
        "' cannot be read and is left as it is: cannot follow its link: " + followed.error().message());
    return followed.error();
  }
  const UString& path = *followed;
  const os::Expected<os::NativeName> native = os::ToNativeName(path);
  if (!native) {
    TracePreferencesProblem(
        "'" + TraceText(path) +
        "' cannot be read and is left as it is: it has no name in the file system: " + native.error().message());
    return native.error();
  }
  const os::NativeName& original = *native;
  std::error_code error;
  const std::string stamp = std::string(kCopyMark) + UtcStamp();
  std::string suffix = stamp;
  for (int n = 2; (error = KeepAs(original, original + suffix)) == std::errc::file_exists && n < 100; ++n)
    suffix = stamp + "-" + std::to_string(n);
  const std::string copy = TraceText(path + qelcore::utility::AsciiToUTF16(suffix));
  if (error) {
    TracePreferencesProblem("'" + TraceText(path) + "' cannot be read and is left as it is: cannot keep a copy as '" +
                            copy + "': " + error.message());
    return error;
  }
  TracePreferencesProblem("'" + TraceText(path) + "' cannot be read; its bytes are kept in '" + copy + "'");
  const std::size_t slash = original.rfind('/');
  RemoveOldCopies(slash == std::string::npos ? "." : original.substr(0, std::max<std::size_t>(slash, 1)),
                  original.substr(slash + 1));
  return std::error_code();
}

}  // namespace OZR::foundation
