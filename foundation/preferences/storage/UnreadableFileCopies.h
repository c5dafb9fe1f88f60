#pragma once

#include <cstddef>
#include <system_error>

#include <qelcore/filesupport/File.h>

namespace OZR::foundation {

// How many copies of unreadable files are kept beside one file.
inline constexpr std::size_t kMaxUnreadableCopies = 5;

// Keeps what `file` holds before it is replaced, because it could not be read
// as a property list (cut short, garbage, wrong root, no read permission): its
// bytes stay beside it as "<name>.unreadable-<UTC time>", such as
// "OZRPrefs.xml.unreadable-20170601T101500.250Z", with "-2", "-3" ... added
// when that name is taken. The copy is a second link to the file where the
// file system allows it (so even bytes that cannot be read are kept), else a
// copy of its bytes. Of the copies of one file the newest kMaxUnreadableCopies
// are kept, older ones removed. The copy is traced under "OZR". For a file
// that is a symbolic link, the copy is of the file at the end of its chain of
// links and lies beside that file, as the preferences lock does
// (PreferencesFileLock).
//
// The names go through qelcore/os as every file name does, so a path that is
// not UTF-8 text names its own file.
//
// Returns an empty error when the bytes are kept, so the caller may replace
// the file; otherwise the error of the step that failed (following the links,
// naming the file, making the copy), which is also traced, and the caller
// leaves the file alone. Every failure is an error returned, never an
// exception. Any thread.
[[nodiscard]] std::error_code KeepUnreadableFile(const qelcore::filesupport::File& file);

}  // namespace OZR::foundation
