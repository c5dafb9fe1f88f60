#pragma once

#include <ozr/foundation/OZRTypes.h>
#include <qelcore/filesupport/Dir.h>

namespace OZR::foundation {

// The one rule by which a user name becomes the name of the user's folder
// under the system preferences folder (preferences file, user presets). The
// rule is one-to-one: distinct user names always give distinct folders, so no
// account ever shares another's preferences or credentials. The result is a
// single folder name that stays inside its parent:
//   - a "%" that would read as the start of an escape, that is one followed
//     by two of the digits 0-9 and A-F or by "u" and four of them, becomes
//     "%25"; any other "%" stays as it is;
//   - each character that a file name may not hold (< > : " / \ | ? * and the
//     control characters, see qelcore::utility::FileUtils) becomes "%" and its
//     two upper-case hexadecimal digits ("/" gives "%2F");
//   - blanks and other white space at either end become "%20" and the like
//     (in the middle they stay);
//   - a unit of a broken surrogate pair, which has no file-system form of its
//     own, becomes "%u" and four digits ("%uD800");
//   - a name that is "." or ".." becomes "%2E" or "%2E%2E".
// So "a/b" gives "a%2Fb", "a_b" stays "a_b", "../x" gives "..%2Fx", " bob "
// gives "%20bob%20", "50%" stays "50%" and "a%2Fb" gives "a%252Fb". Every
// other name keeps its folder name as it is, as an earlier version named it
// ("alice", "Jane Doe", "...", "100% done"); names holding an illegal
// character or white space at an end now have a folder of their own instead
// of one they shared. Not guaranteed: a name that itself holds an escape
// ("a%2Fb") had, in that earlier version, the folder that is now the one of
// the name the escape stands for ("a/b"); its own folder now has a new name.
UString UserFolderName(const UString& userName);

// The folder of `userName` inside `parent`: `parent` itself for an empty name
// (no user), else its sub-folder UserFolderName(userName). Creates nothing.
qelcore::filesupport::Dir UserFolder(const qelcore::filesupport::Dir& parent, const UString& userName);

}  // namespace OZR::foundation
