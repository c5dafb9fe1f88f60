#include "UnreadableFileCopies.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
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
std::error_code KeepAs(const std::string& original, const std::string& copy) {
  std::error_code error = os::AddNativeName(original.c_str(), copy.c_str());
  if (!error || error == std::errc::file_exists) return error;
  const os::ScopedDescriptor source = os::OpenNativeFile(original.c_str(), O_RDONLY, 0, error);
  if (!source.IsOpen()) return error;
  os::FileStatus status;
  if ((error = os::GetFileStatus(source.Get(), status))) return error;
  std::vector<char> bytes(static_cast<std::size_t>(status.size));
  if ((error = os::ReadExactly(source.Get(), bytes.data(), bytes.size()))) return error;
  os::ScopedDescriptor target = os::OpenNativeFile(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600, error);
  if (!target.IsOpen()) return error;
  error = os::WriteAll(target.Get(), bytes.data(), bytes.size());
  if (!error) error = os::SetPermissions(target.Get(), status.permissions);
  const std::error_code closeError = os::Close(target);
  if (!error) error = closeError;
  if (error) os::RemoveNativeName(copy.c_str());
  return error;
}

// Removes the oldest copies named "<name><kCopyMark>..." in `folder` beyond
// kMaxUnreadableCopies. The names sort as their times do.
void RemoveOldCopies(const std::string& folder, const std::string& name) {
  std::error_code error;
  const os::ScopedDescriptor folderDescriptor = os::OpenNativeFile(folder.c_str(), O_RDONLY | O_DIRECTORY, 0, error);
  if (!folderDescriptor.IsOpen()) return;
  const std::string prefix = name + std::string(kCopyMark);
  std::vector<std::string> copies;
  os::ForEachEntry(folderDescriptor.Get(), [&](const char* entry) {
    if (std::string_view(entry).starts_with(prefix)) copies.emplace_back(entry);
  });
  if (copies.size() <= kMaxUnreadableCopies) return;
  std::sort(copies.begin(), copies.end());
  for (std::size_t i = 0; i + kMaxUnreadableCopies < copies.size(); ++i)
    os::RemoveNativeNameIn(folderDescriptor.Get(), copies[i].c_str());
}

}  // namespace

std::error_code KeepUnreadableFile(const qelcore::filesupport::File& file) {
  // The bytes are those of the file a link leads to, and are kept beside it.
  UString path;
  std::error_code error = os::FollowLinks(file.FullPath(), path);
  if (error) {
    TracePreferencesProblem("'" + TraceText(file.FullPath()) +
                            "' cannot be read and is left as it is: cannot follow its link: " + error.message());
    return error;
  }
  const std::optional<qelcore::UTF8String> native = os::NativeName(path, error);
  if (!native) {
    TracePreferencesProblem(
        "'" + TraceText(path) +
        "' cannot be read and is left as it is: it has no name in the file system: " + error.message());
    return error;
  }
  const std::string original(native->c_str());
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
