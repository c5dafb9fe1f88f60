#pragma once

#include <string>
#include <string_view>

namespace ozrin {

// A source or output name (the bytes of a path) as ozrin-batch prints it on
// the terminal, in the progress dialog, the job lines and the failures named
// at the end: one line of well-formed UTF-8 text whatever the name holds.
// Well-formed UTF-8 characters stay as they are, except:
//   - a backslash is doubled: "\\";
//   - a line feed, a carriage return and a tab become "\n", "\r" and "\t";
//   - every other control character (U+0000 to U+001F, U+007F, and U+0080 to
//     U+009F) becomes "\x" and two lower-case hexadecimal digits for each of
//     its bytes: "\x1b", "\xc2\x9b";
//   - each byte that is not part of a well-formed UTF-8 character (a stray
//     continuation byte, a sequence cut short, an overlong form, a surrogate,
//     beyond U+10FFFF) becomes "\x" and its two digits: "\xff".
// So every escape is a backslash followed by "\", "n", "r", "t" or "x" and
// exactly two digits, and the name's bytes can be read back from the text.
// The logs do not take this form: they get the name's text as UTF-16.
// Pure; any thread.
std::string EscapedName(std::string_view name);

}  // namespace ozrin
