#pragma once

#include <optional>
#include <string_view>

#include <qelcore/UString.h>

namespace qelcore::filesupport {

// Reads one entry of a user-dirs.dirs file, the shell-style list of the user's
// well-known folders:
//
//   # comment
//   XDG_DOCUMENTS_DIR="$HOME/Documents"
//   XDG_MUSIC_DIR="/srv/music"
//
// A value is double-quoted and either starts with "$HOME" (followed by "/" or
// the closing quote), which stands for `home`, or is an absolute path; inside
// the quotes a backslash takes the next character literally. Lines of another
// form are ignored; as in the shell, the last valid line for `key` wins.
// Returns the folder, or nothing when the text holds no valid entry.
std::optional<UString> FindUserDirEntry(std::string_view fileText, std::string_view key, const UString& home);

}  // namespace qelcore::filesupport
