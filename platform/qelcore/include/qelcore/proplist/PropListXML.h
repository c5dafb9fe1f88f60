#pragma once

#include <string>
#include <string_view>

#include <qelcore/Export.h>
#include <qelcore/UString.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/proplist/PropList.h>
#include <qelcore/proplist/PropListException.h>

// The XML form of a property list.
//
//   <?xml version='1.0'?>
//   <prop.map version='4'>
//     <prop.list>
//       <prop.pair>
//         <key>Left</key>
//         <int type='signed' size='32'>100</int>
//       </prop.pair>
//       ...
//     </prop.list>
//   </prop.map>
//
// UTF-8 with "\r\n" line ends. prop.map holds one prop.list, the top level; a
// prop.list holds prop.pair elements in key order, each a key and one value:
// int (type "signed" or "unsigned", size "32", decimal text), float (the
// shortest text that reads back to the same double; also "inf", "-inf",
// "nan", and "-nan" for a NaN with its sign set), ustring (a UTF-16 text,
// carried as UTF-8), string (an 8-bit text), an empty true or false, or a
// nested prop.list. No element carries an attribute but those named: version
// on prop.map, type and size on int. A value's text is kept
// exactly: no indentation is written inside a value, and white space inside
// one is never trimmed. A carriage return in a text is written as "&#13;"; a
// line feed is written as a line end, which XML reads back as a line feed.
//
// Which texts a document can carry: keys, string values and ustring values
// must be well-formed (UTF-8, or UTF-16 without unpaired surrogates) and hold
// only characters that XML 1.0 allows: tab, line feed, carriage return,
// U+0020-U+D7FF, U+E000-U+FFFD, U+10000-U+10FFFF. Writing a list that breaks
// this rule (for instance a value holding U+0001) throws proplist_exception
// naming the key; nothing is written. The reader holds documents to the same
// rule, also for characters named by a reference such as "&#1;".
//
// Reading: either quote around attributes, white space between elements, a
// UTF-8 byte-order mark and an XML declaration are accepted (the declaration
// only where it starts the document and naming no encoding but UTF-8);
// comments and processing instructions are skipped, but a malformed
// processing instruction ("<?pi?x?>") is refused, as is a "<" that starts no
// tag, wherever it stands. A float is read from the text written for it or
// from any decimal number: an optional "-", digits, optionally "." and
// digits, optionally "e" or "E" with an optional sign and digits (so neither
// "5." nor ".5", "+5", "INFINITY" or "nan(1)"). An attribute the form does not
// define is refused, not dropped. A document type declaration is refused
// (no DTD, no entities beyond the five predefined ones and character
// references; an unknown entity reference stays literal text). Lists may nest
// at most 256 deep, the top level counting as one. When a list holds the same
// key twice, the last pair wins. Any other departure from the form above is
// refused with proplist_exception, and the list given to the reader is left as
// it was.
namespace qelcore::proplist::utils {

// Replaces the content of list with the property list in the file at path (a
// UTF-8 file-system path held as UTF-16). flag selects reading options; 0, the
// only value defined, reads as described above, any other value is refused.
// Throws filesupport::file_exception when the file cannot be read and
// proplist_exception when its content is not a property list; list is then
// unchanged.
QELCORE_API void LoadPropList(const UString& path, PropList& list, int flag);

// The same for a document held in memory.
QELCORE_API void LoadPropListFromBuffer(std::string_view bytes, PropList& list);

// The document for list. Throws proplist_exception when list holds a text the
// form cannot carry or nests deeper than 256 lists.
QELCORE_API std::string WritePropList(const PropList& list);

// Writes list to file, replacing the file as a whole: the document goes to a
// temporary file in the same folder, is flushed to disk and renamed over the
// target, so that a failed save leaves the old file as it was and no
// temporary behind. Throws proplist_exception (nothing is written) or
// filesupport::file_exception saying why the file could not be written.
// Without syncToDisk the replacement is just as whole to every reader, but
// the call returns before the file and its folder reach the storage device,
// so a power cut soon after may lose the new content.
QELCORE_API void SavePropList(const filesupport::File& file, const PropList& list, bool syncToDisk = true);

}  // namespace qelcore::proplist::utils
