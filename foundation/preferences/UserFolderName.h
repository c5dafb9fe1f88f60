#pragma once

#include <cstddef>

#include <ozr/foundation/OZRTypes.h>
#include <qelcore/filesupport/Dir.h>

namespace OZR::foundation {

// The longest folder name, in bytes of its file-system (UTF-8) form, that the
// rule gives: the name limit of the file systems the application runs on.
inline constexpr std::size_t kMaxUserFolderNameBytes = 255;

// Whether `unit` is white space that the rule below (and the earlier rule of
// EarlierUserFolder.h) escapes or drops at either end of a name: a blank, a
// tab, a line feed, a vertical tab, a form feed or a carriage return.
bool IsUserNameWhiteSpace(char16_t unit);

// The one rule by which a user name becomes the name of the user's folder
// under the system preferences folder (preferences file, user presets). The
// rule is one-to-one: distinct user names always give distinct folders, so no
// account ever shares another's preferences or credentials. The result is a
// single folder name that stays inside its parent, that no file or folder of
// the system preferences folder itself has, and that is never longer than
// kMaxUserFolderNameBytes, so every user's folder can be made. In turn:
//   1. Escapes:
//      - a "%" that would read as the start of an escape, that is one followed
//        by two of the digits 0-9 and A-F or by "u" and four of them, becomes
//        "%25"; any other "%" stays as it is;
//      - each character that a file name may not hold (< > : " / \ | ? * and
//        the control characters, see qelcore::utility::IsIllegalInFileName)
//        becomes "%" and its two upper-case hexadecimal digits ("/" gives
//        "%2F");
//      - blanks and other white space at either end become "%20" and the like
//        (in the middle they stay);
//      - a unit of a broken surrogate pair, which has no file-system form of
//        its own, becomes "%u" and four digits ("%uD800");
//      - a name that is "." or ".." becomes "%2E" or "%2E%2E".
//   2. A result that is the name of a file or folder of the system preferences
//      folder has its first character escaped ("OZRPrefs.xml" gives
//      "%4FZRPrefs.xml", "Presets" gives "%50resets"). Those names are
//      "OZRPrefs.xml", "OZRVQprefs", "Presets", "Export Templates",
//      "Preservation Rules", and every name that starts with "OZRPrefs.xml."
//      or "OZRVQprefs.", with or without a "." before it: the lock file
//      "OZRPrefs.xml.lock", the copies "OZRVQprefs.unreadable-<time>" of
//      unreadable files and the temporaries ".OZRPrefs.xml.XXXXXX" of a save.
//   3. A result longer than kMaxUserFolderNameBytes keeps the longest start of
//      it that fits in 188 bytes and does not cut an escape or a character in
//      two, followed by "%23" and the 64 lower-case hexadecimal digits of the
//      256-bit generic hash (as `b2sum -l 256` gives it) of the whole result's
//      UTF-8 bytes: 255 bytes or a few less.
// So "a/b" gives "a%2Fb", "a_b" stays "a_b", "../x" gives "..%2Fx", " bob "
// gives "%20bob%20", "50%" stays "50%" and "a%2Fb" gives "a%252Fb"; 300 times
// "a" gives 188 times "a", then
// "%233c1292de00a518e36823f9ff908ac2da46be38718c018713403461df077e15f6"; 100
// times "漢" (300 bytes) gives 62 times "漢", then
// "%230c9d3c275d7df93b32296bfeb3e3d90328ce7f118b58b77b2e1178b5872e3d13".
// Steps 2 and 3 keep the rule one-to-one: in a result of step 1 every "%"
// followed by two digits is an escape of a character that step 1 escapes, so
// no such result starts with "%4F", "%50" or "%45", none starts with "%2E"
// but "%2E" and "%2E%2E" themselves, and none holds "%23", which every result
// of step 3 holds; two results of step 3 differ in their hash.
//
// Every other name keeps its folder name as it is, as an earlier version named
// it ("alice", "Jane Doe", "...", "100% done"); names holding an illegal
// character or white space at an end now have a folder of their own instead
// of one they shared. Where an earlier version named a user's folder
// otherwise, that folder is taken over (see EarlierUserFolder.h).
UString UserFolderName(const UString& userName);

// Whether `folderName` belongs to someone under the rule above, decided from
// the name alone: it is the name of a file or folder of the system
// preferences folder (step 2), or the folder of some user name. The second
// holds when reading every escape of `folderName` back gives a name whose
// folder it is, and for every name in the form of step 3 (a start of at
// least 183 bytes, then "%23" and 64 digits 0-9 and a-f), whose user cannot
// be told from it. So "bob", "a_b",
// "a%2Fb" (the folder of "a/b") and "Presets" belong to someone; "100%AB"
// (the rule gives "100%25AB" to that name) and "a%25b" belong to nobody.
bool IsClaimedFolderName(const UString& folderName);

// The folder of `userName` inside `parent`: `parent` itself for an empty name
// (no user), else its sub-folder UserFolderName(userName). Creates nothing.
qelcore::filesupport::Dir UserFolder(const qelcore::filesupport::Dir& parent, const UString& userName);

}  // namespace OZR::foundation
