#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The rule for text in a property-list document: well-formed UTF-8 holding
// only characters that XML 1.0 can carry (tab, line feed, carriage return,
// U+0020-U+D7FF, U+E000-U+FFFD, U+10000-U+10FFFF).
namespace qelcore::proplist::xmltext {

struct Fault {
  std::size_t offset;  // byte offset of the offending sequence
  std::string reason;  // e.g. "character U+0001, which XML cannot carry"
};

// The first place where text (a key or a value) breaks the rule, if any.
std::optional<Fault> FindFault(std::string_view text);

// The same for a whole document, which in addition may not name a character
// outside the rule through a numeric character reference ("&#1;"), nor hold a
// malformed one. The check runs over the raw bytes, so a reference-like text in
// a comment or CDATA section is held to it too.
std::optional<Fault> FindDocumentFault(std::string_view document);

}  // namespace qelcore::proplist::xmltext
