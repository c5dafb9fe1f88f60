#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

#include "proplist/PropListFormat.h"
#include "proplist/XmlText.h"

namespace qelcore::proplist::utils {
namespace {

// No entity expansion beyond the predefined ones; document type declarations
// are parsed only so that they can be refused. A value that is all white
// space is kept (parse_ws_pcdata_single); white space between elements is
// dropped by the parser or skipped below. The text that comes first in an
// element is stored as the element's own value (parse_embed_pcdata), which
// spares the parser and the reader a node for nearly every key and value.
// Text outside the root element is kept as nodes of the document
// (parse_fragment), so that the reader can refuse it rather than the parser
// dropping it; the reader also insists on exactly one root element. The XML
// declaration is kept as a node too (parse_declaration), so that the reader
// can check its place and what it says.
constexpr unsigned int kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype |
                                       pugi::parse_embed_pcdata | pugi::parse_fragment | pugi::parse_declaration;
// The parser keeps white space only where it is all that an element holds,
// so white space beside a comment, a processing instruction or a CDATA
// section in a text would vanish (" <!--c-->a" would read as "a"). A document
// that holds any of these but a leading declaration is parsed keeping all
// white space, which the reader skips between elements.
constexpr unsigned int kParseOptionsKeepingWhiteSpace =
    (kParseOptions & ~pugi::parse_ws_pcdata_single) | pugi::parse_ws_pcdata;

[[noreturn]] void Fail(const std::string& reason) { throw proplist_exception(reason); }

// Whether bytes hold a comment, a processing instruction, a CDATA section or
// a document type declaration after the optional byte-order mark and XML
// declaration it starts with (the written form holds none). Looks for the
// rare "!" and "?" rather than for "<", which starts every tag.
bool HoldsMarkupBesideText(std::string_view bytes) {
  std::size_t from = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (bytes.substr(from).starts_with("<?")) from += 2;
  for (const char mark : {'!', '?'}) {
    for (std::size_t at = bytes.find(mark, from + 1); at != std::string_view::npos; at = bytes.find(mark, at + 1))
      if (bytes[at - 1] == '<') return true;
  }
  return false;
}

// Whether c may stand in the name of a processing instruction's target, as
// the parser reads one: ASCII letters, digits, "_", ":", "-", "." and every
// byte of a multi-byte character.
bool IsNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.';
}

// Whether the processing instruction that starts at bytes[at] ("<?") goes on
// after its target as XML requires: with white space or at once with "?>".
// The parser, which skips processing instructions, looks no further than the
// target's first byte and takes "<?pi?x?>" or "<?pi&x?>" whole. (A target
// that does not start with a name byte the parser refuses itself.)
bool TargetEndsWell(std::string_view bytes, std::size_t at) {
  std::size_t end = at + 2;
  while (end < bytes.size() && IsNameByte(bytes[end])) ++end;
  if (end == bytes.size()) return true;  // cut short: the parser says so
  const char next = bytes[end];
  return next == ' ' || next == '\t' || next == '\r' || next == '\n' || bytes.substr(end).starts_with("?>");
}

// The offset of the first processing instruction in bytes whose target ends
// badly (see TargetEndsWell), if any. holdsMarkup tells what
// HoldsMarkupBesideText says of bytes: where it says no, the only "<?" there
// can be is the one at the start, and that is all that is looked at.
// Otherwise "<?" is looked for in the raw bytes by its rare "?", and only
// where one ends badly is the document walked from its start, stepping over
// comments and CDATA sections, whose text may hold "<?" as plain characters.
std::optional<std::size_t> FindMalformedProcessingInstruction(std::string_view bytes, bool holdsMarkup) {
  const std::size_t start = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (!holdsMarkup) {
    if (bytes.substr(start).starts_with("<?") && !TargetEndsWell(bytes, start)) return start;
    return std::nullopt;
  }
  std::size_t suspect = std::string_view::npos;
  for (std::size_t at = bytes.find('?', start + 1); at != std::string_view::npos; at = bytes.find('?', at + 1)) {
    if (bytes[at - 1] == '<' && !TargetEndsWell(bytes, at - 1)) {
      suspect = at - 1;
      break;
    }
  }
  if (suspect == std::string_view::npos) return std::nullopt;
  for (std::size_t at = bytes.find('<', start); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
    const std::string_view rest = bytes.substr(at);
    std::size_t end = at;
    if (rest.starts_with("<!--")) {
      end = bytes.find("-->", at + 4);
    } else if (rest.starts_with("<![CDATA[")) {
      end = bytes.find("]]>", at + 9);
    } else if (rest.starts_with("<?")) {
      if (at >= suspect && !TargetEndsWell(bytes, at)) return at;
      end = bytes.find("?>", at + 2);
    }
    if (end == std::string_view::npos) return std::nullopt;  // cut short: the parser says so
    at = end;
  }
  return std::nullopt;
}

// The offset of the first "&" in text before or after the root element of
// bytes, outside comments and processing instructions, if any. XML allows no
// reference there, and the parser would decode one, so that "&#32;" would pass
// for white space. Looked for in the raw bytes before parsing: from the start
// to the first other markup, and from the end back to the first ">" that ends
// no comment or processing instruction (the written form ends at once).
std::optional<std::size_t> FindAmpersandOutsideRoot(std::string_view bytes) {
  std::size_t i = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    std::size_t end = std::string_view::npos;
    if (rest.starts_with("<!--")) {
      end = bytes.find("-->", i + 4);
      if (end != std::string_view::npos) end += 3;
    } else if (rest.starts_with("<?")) {
      end = bytes.find("?>", i + 2);
      if (end != std::string_view::npos) end += 2;
    } else if (rest[0] == '<') {
      break;
    } else if (rest[0] == '&') {
      return i;
    } else {
      end = i + 1;
    }
    if (end == std::string_view::npos) break;  // malformed: the parser says so
    i = end;
  }
  for (std::size_t end = bytes.size(); end > i;) {
    const std::string_view before = bytes.substr(0, end);
    std::size_t start = std::string_view::npos;
    if (before.ends_with("-->")) {
      start = before.rfind("<!--", end - 3);
    } else if (before.ends_with("?>")) {
      start = before.rfind("<?", end - 2);
    } else if (before.back() == '>') {
      break;
    } else if (before.back() == '&') {
      return end - 1;
    } else {
      start = end - 1;
    }
    if (start == std::string_view::npos || start < i) break;
    end = start;
  }
  return std::nullopt;
}

[[noreturn]] void FailAtOffset(std::ptrdiff_t offset, const std::string& reason) {
  Fail(reason + " at byte " + std::to_string(offset));
}

// A node's type tells a missing node (node_null) from a present one, so the
// loops below ask for it rather than testing the node first.
bool IsText(pugi::xml_node_type type) { return type == pugi::node_pcdata || type == pugi::node_cdata; }

bool IsWhiteSpace(const char* text) { return *text == '\0' || text[std::strspn(text, " \t\r\n")] == '\0'; }

// Whether text is "UTF-8" in any case of its letters.
bool IsUTF8Name(const char* text) {
  constexpr char kName[] = "utf-8";
  for (std::size_t i = 0; i < sizeof kName; ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != kName[i]) return false;
  }
  return true;
}

// Whether text is an XML version number: "1." and at least one digit.
bool IsXmlVersion(const char* text) {
  if (text[0] != '1' || text[1] != '.' || text[2] == '\0') return false;
  for (text += 2; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

// Whether text spells a float of the form: "inf", "-inf", "nan" or "-nan" (as
// a NaN with its sign set is written), or a decimal number: an optional "-",
// digits, optionally "." and digits, optionally "e" or "E" with an optional
// sign and digits. Whether its value fits a double is left to the conversion.
bool IsFloatText(std::string_view text) {
  if (text == "inf" || text == "-inf" || text == "nan" || text == "-nan") return true;
  std::size_t i = text.starts_with('-') ? 1 : 0;
  const auto digits = [&text, &i] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

// Builds a PropList from a parsed document, refusing anything outside the form.
//
// The tree is read through the parser's node and attribute calls. Each
// question to a node is a call into the parser's library, so the walk asks
// each node as little as it can. With the options above only elements have
// names: a node with a name is an element, and only a node without one is
// asked for its type.
//
// In a large document each pair is taken out of the tree once it is read, so
// that the parser's memory for it is given back while the list grows (the
// parser frees a block of its nodes once none of them is left), and reading
// needs little more memory at its peak than the tree alone. A small document
// is left whole: there, taking pairs out would cost more time than the
// memory is worth.
class TreeReader {
  using Node = pugi::xml_node;
  using Attribute = pugi::xml_attribute;

 public:
  // bytes: the buffer the document was parsed in, which holds its names and values.
  explicit TreeReader(std::string_view bytes)
      : begin_(reinterpret_cast<std::uintptr_t>(bytes.data())),
        end_(begin_ + bytes.size()),
        declarationOffset_(bytes.starts_with("\xEF\xBB\xBF<?") ? 5 : 2),
        releaseReadPairs_(bytes.size() >= kReleaseReadPairsFrom) {}

  PropList Read(pugi::xml_document& document) {
    Node root{};
    for (Node node = document.first_child(); node; node = node.next_sibling()) {
      const pugi::xml_node_type type = node.type();
      if (type == pugi::node_doctype) FailAt(node, "a document type declaration, which is not accepted,");
      if (type == pugi::node_cdata) FailAt(node, "a CDATA section outside the root element");
      if (type == pugi::node_declaration) {
        CheckDeclaration(node);
        continue;
      }
      if (type == pugi::node_pcdata) {
        SkipWhiteSpace(node);
        continue;
      }
      if (root) FailAt(node, "a second root element");
      root = node;
    }
    if (!root) Fail("no root element");
    if (!Is(root.name(), format::kMap))
      FailAt(root, std::string("root element <") + root.name() + ">, not <prop.map>,");
    const Attribute first = root.first_attribute();
    if (!Is(first.name(), format::kVersionAttribute) || first.next_attribute())
      CheckAttributes(root, {format::kVersionAttribute});
    const char* version = AttributeNamed(root, format::kVersionAttribute).value();
    if (!Is(version, format::kVersion))
      FailAt(root, std::string("unsupported version \"") + version + "\" (expected \"4\")");

    SkipOwnWhiteSpace(root);
    Node top{};
    for (Node node = root.first_child(); node; node = node.next_sibling()) {
      if (IsText(node.type())) {
        SkipWhiteSpace(node);
        continue;
      }
      if (!Is(node.name(), format::kList))
        FailAt(node, std::string("unknown element <") + node.name() + "> in <prop.map>");
      if (top) FailAt(node, "a second <prop.list> in <prop.map>");
      top = node;
    }
    if (!top) FailAt(root, "<prop.map> without a <prop.list>");
    return ReadList(top, 1);
  }

 private:
  // A node that is not text, with its name ("" for a node other than an element).
  struct Element {
    Node node;
    const char* name;
    bool present;  // false at the end of the siblings
  };

  // Whether text (a name or value) is the literal. Names and values lie in the
  // parsed bytes; where the literal's size of bytes can be read there, they
  // are compared at once, else one by one, stopping at the first difference.
  template <std::size_t N>
  bool Is(const char* text, const char (&literal)[N]) const {
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    if (at >= begin_ && at < end_ && end_ - at >= N) return std::memcmp(text, literal, N) == 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (text[i] != literal[i]) return false;
    }
    return true;
  }

  // The XML declaration: only at the start of the document (after a
  // byte-order mark), named in lower case, with a version, and naming no
  // encoding but UTF-8; the standalone declaration is allowed.
  void CheckDeclaration(Node node) const {
    // The offset of a declaration is that of its name, after "<?".
    if (node.offset_debug() != declarationOffset_)
      FailAt(node, "an XML declaration that is not at the start of the document");
    if (std::strcmp(node.name(), "xml") != 0)
      FailAt(node, std::string("an XML declaration named \"") + node.name() + "\"");
    Attribute attribute = node.first_attribute();
    if (!attribute || std::strcmp(attribute.name(), "version") != 0)
      FailAt(node, "an XML declaration without a version");
    if (!IsXmlVersion(attribute.value()))
      FailAt(node, std::string("an XML declaration of version \"") + attribute.value() + "\"");
    attribute = attribute.next_attribute();
    if (attribute && std::strcmp(attribute.name(), "encoding") == 0) {
      if (!IsUTF8Name(attribute.value()))
        FailAt(node,
               std::string("an XML declaration of encoding \"") + attribute.value() + "\" (a property list is UTF-8)");
      attribute = attribute.next_attribute();
    }
    if (attribute && std::strcmp(attribute.name(), "standalone") == 0) {
      const char* standalone = attribute.value();
      if (std::strcmp(standalone, "yes") != 0 && std::strcmp(standalone, "no") != 0)
        FailAt(node, std::string("an XML declaration of standalone \"") + standalone + "\"");
      attribute = attribute.next_attribute();
    }
    if (attribute) FailAt(node, std::string("an XML declaration with the attribute \"") + attribute.name() + "\"");
  }

  // Refuses any attribute of element but those the form defines for it
  // (named in defined), and any of them given twice, which XML does not allow
  // and the parser does not check. An attribute the form does not define is
  // refused rather than passed over, since the next write would drop it.
  // Whether those defined are there is left to the caller.
  static void CheckAttributes(Node element, std::initializer_list<std::string_view> defined) {
    for (Attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
      const char* name = attribute.name();
      if (std::find(defined.begin(), defined.end(), name) == defined.end())
        FailAt(element, std::string("the attribute \"") + name + "\" in <" + element.name() +
                            ">, which the form does not define");
      for (Attribute later = attribute.next_attribute(); later; later = later.next_attribute()) {
        if (std::strcmp(name, later.name()) == 0)
          FailAt(element, std::string("the attribute \"") + name + "\" twice in <" + element.name() + ">");
      }
    }
  }

  // The same for an element for which the form defines no attribute. Most
  // elements of the form are such, and have none: they are let go at the
  // first question.
  static void RefuseAttributes(Node element) {
    if (element.first_attribute()) CheckAttributes(element, {});
  }

  [[noreturn]] static void FailAt(Node node, const std::string& reason) { FailAtOffset(node.offset_debug(), reason); }

  // The first attribute of the name, or a missing one.
  template <std::size_t N>
  static Attribute AttributeNamed(Node node, const char (&name)[N]) {
    Attribute attribute = node.first_attribute();
    while (attribute && std::strcmp(attribute.name(), name) != 0) attribute = attribute.next_attribute();
    return attribute;
  }

  // White space between elements is skipped; other text is out of place.
  static void SkipWhiteSpace(Node text) {
    if (IsWhiteSpace(text.value())) return;
    const Node parent = text.parent();
    FailAt(text, parent.type() == pugi::node_document ? std::string("text outside the root element")
                                                      : std::string("text in <") + parent.name() + ">");
  }

  // The same for the text that the parser stored as an element's own value.
  static void SkipOwnWhiteSpace(Node element) {
    const char* text = element.value();
    if (IsWhiteSpace(text)) return;
    const char* name = element.name();
    // The value lies in the parsed bytes after the element's name.
    FailAtOffset(element.offset_debug() + (text - name), std::string("text in <") + name + ">");
  }

  // node, or when node is text the first node after it that is not: white
  // space between elements is skipped, other text refused.
  static Element SkipText(Node node) {
    for (;; node = node.next_sibling()) {
      const char* name = node.name();
      if (*name != '\0') return {node, name, true};
      const pugi::xml_node_type type = node.type();
      if (!IsText(type)) return {node, name, type != pugi::node_null};
      SkipWhiteSpace(node);
    }
  }

  // The first node at or after node that is not text, or a missing node at
  // the end, asking each for its type only (where the end is expected).
  static Node SkipTextToEnd(Node node) {
    for (;; node = node.next_sibling()) {
      const pugi::xml_node_type type = node.type();
      if (!IsText(type)) return node;
      SkipWhiteSpace(node);
    }
  }

  // How many elements node holds, so that a list's entries are put straight
  // into an array of their number.
  static std::size_t CountElements(Node node) {
    std::size_t count = 0;
    for (Node child = node.first_child();; child = child.next_sibling()) {
      const pugi::xml_node_type type = child.type();
      if (type == pugi::node_null) return count;
      count += type == pugi::node_element;
    }
  }

  PropList ReadList(Node node, int depth) {
    if (depth > format::kMaxDepth) FailAt(node, "lists nested deeper than 256");
    RefuseAttributes(node);
    SkipOwnWhiteSpace(node);
    std::vector<PropList::Entry> entries;
    entries.reserve(CountElements(node));
    for (Element pair = SkipText(node.first_child()); pair.present;) {
      if (!Is(pair.name, format::kPair))
        FailAt(pair.node, std::string("unknown element <") + pair.name + "> in <prop.list>");
      ReadPair(pair.node, depth, entries);
      const Node next = pair.node.next_sibling();
      if (releaseReadPairs_) node.remove_child(pair.node);
      pair = SkipText(next);
    }
    return PropList::FromEntries(std::move(entries));
  }

  void ReadPair(Node pair, int depth, std::vector<PropList::Entry>& entries) {
    RefuseAttributes(pair);
    SkipOwnWhiteSpace(pair);
    const Element key = SkipText(pair.first_child());
    if (!key.present) FailAt(pair, "a pair without a key");
    if (!Is(key.name, format::kKey))
      FailAt(key.node, std::string("a pair that starts with <") + key.name + ">, not <key>");
    const Element value = SkipText(key.node.next_sibling());
    if (!value.present) FailAt(pair, "a pair without a value");
    const Node extra = SkipTextToEnd(value.node.next_sibling());
    if (extra.type() != pugi::node_null) FailAt(extra, "a pair with more than one value");
    RefuseAttributes(key.node);
    std::string keyText(Text(key.node));
    entries.emplace_back(std::move(keyText), ReadValue(value, depth));
  }

  // A value element; each kind checks its own attributes.
  PropList::Value ReadValue(const Element& element, int depth) {
    const Node node = element.node;
    const char* name = element.name;
    // The first letter picks the one name to compare with.
    switch (name[0]) {
      case 'i':
        if (Is(name, format::kInt)) return ReadInt(node);
        break;
      case 'f':
        if (Is(name, format::kFloat)) return ReadFloat(node);
        if (Is(name, format::kFalse)) return ReadBool(node, false);
        break;
      case 'u':
        if (Is(name, format::kUString)) {
          RefuseAttributes(node);
          return utility::UTF8ToUTF16(Text(node), utility::IllFormed::kThrow);
        }
        break;
      case 's':
        if (Is(name, format::kString)) {
          RefuseAttributes(node);
          return UTF8String(Text(node));
        }
        break;
      case 'p':
        if (Is(name, format::kList)) return ChildList(ReadList(node, depth + 1));
        break;
      case 't':
        if (Is(name, format::kTrue)) return ReadBool(node, true);
        break;
    }
    FailAt(node, std::string("unknown element <") + name + ">");
  }

  PropList::Value ReadBool(Node node, bool value) {
    RefuseAttributes(node);
    SkipOwnWhiteSpace(node);
    for (Node child = node.first_child(); child; child = child.next_sibling()) {
      if (!IsText(child.type())) FailAt(child, std::string("an element in <") + node.name() + ">");
      SkipWhiteSpace(child);
    }
    return value;
  }

  PropList::Value ReadInt(Node node) {
    // The form writes type, then size, and nothing else; any other order is
    // looked up by name, once the attributes are known to be these two, each
    // at most once.
    const Attribute first = node.first_attribute();
    const Attribute second = first.next_attribute();
    const bool inOrder = Is(first.name(), format::kTypeAttribute) && Is(second.name(), format::kSizeAttribute) &&
                         !second.next_attribute();
    if (!inOrder) CheckAttributes(node, {format::kTypeAttribute, format::kSizeAttribute});
    const char* type = (inOrder ? first : AttributeNamed(node, format::kTypeAttribute)).value();
    const char* size = (inOrder ? second : AttributeNamed(node, format::kSizeAttribute)).value();
    if (!Is(size, format::kSize32)) FailAt(node, std::string("an int of size \"") + size + "\" (expected \"32\")");
    if (Is(type, format::kSigned)) return ReadNumber<int>(node, Text(node), "a signed 32-bit int");
    if (Is(type, format::kUnsigned)) return ReadNumber<unsigned int>(node, Text(node), "an unsigned 32-bit int");
    FailAt(node, std::string("an int of type \"") + type + "\" (expected \"signed\" or \"unsigned\")");
  }

  PropList::Value ReadFloat(Node node) {
    RefuseAttributes(node);
    const std::string_view text = Text(node);
    if (!IsFloatText(text)) FailAt(node, "\"" + std::string(text) + "\" is not a float");
    return ReadNumber<double>(node, text, "a float");
  }

  // text, node's text, as a Number; refused when it does not read as one whole.
  template <class Number>
  Number ReadNumber(Node node, std::string_view text, const char* what) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range)
      FailAt(node, "\"" + std::string(text) + "\" is out of range for " + what);
    if (error != std::errc() || end != text.data() + text.size())
      FailAt(node, "\"" + std::string(text) + "\" is not " + what);
    return number;
  }

  // The text of a value element: the text the parser stored as its value,
  // then its text and CDATA children, joined.
  std::string_view Text(Node element) {
    const std::string_view own = element.value();
    Node child = element.first_child();
    pugi::xml_node_type type = child.type();
    if (type == pugi::node_null) return own;
    joined_ = own;
    for (; type != pugi::node_null; child = child.next_sibling(), type = child.type()) {
      if (!IsText(type)) FailAt(child, std::string("an element in <") + element.name() + ">");
      joined_ += child.value();
    }
    return joined_;
  }

  // The size of document from which read pairs are taken out of the tree.
  static constexpr std::size_t kReleaseReadPairsFrom = 8 << 20;

  std::uintptr_t begin_;
  std::uintptr_t end_;
  // Where the name of an XML declaration lies when it starts the document.
  std::ptrdiff_t declarationOffset_;
  bool releaseReadPairs_;
  std::string joined_;
};

// The list in a document; throws proplist_exception saying what is wrong.
// The document is parsed in place: its bytes are overwritten, and so is the
// byte after them, data[size], which must be writable.
PropList ParseDocument(char* data, std::size_t size) {
  const std::string_view bytes(data, size);
  if (const auto fault = xmltext::FindDocumentFault(bytes))
    Fail(fault->reason + " at byte " + std::to_string(fault->offset));
  if (const auto ampersand = FindAmpersandOutsideRoot(bytes))
    FailAtOffset(static_cast<std::ptrdiff_t>(*ampersand), "a reference or \"&\" outside the root element");
  const bool holdsMarkup = HoldsMarkupBesideText(bytes);
  if (const auto instruction = FindMalformedProcessingInstruction(bytes, holdsMarkup))
    FailAtOffset(static_cast<std::ptrdiff_t>(*instruction), "a malformed processing instruction");
  // A well-formed document ends with ">" or white space. Keeping white space,
  // the parser ends a text at the next "<" and, where that "<" is the last
  // byte, stops there without a word, so that "</prop.map> <" would pass.
  if (bytes.ends_with('<')) FailAtOffset(static_cast<std::ptrdiff_t>(size - 1), "a \"<\" that starts no tag");
  // The parser takes the last byte it is given as its end mark and reads it
  // no further; were that the document's own last byte, one character of text
  // after the root element would vanish instead of being refused. So it is
  // given a zero after the document as its last byte.
  data[size] = '\0';
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer_inplace(
      data, size + 1, holdsMarkup ? kParseOptionsKeepingWhiteSpace : kParseOptions, pugi::encoding_utf8);
  if (!parsed)
    Fail(std::string("malformed XML (") + parsed.description() + ") at byte " + std::to_string(parsed.offset));
  return TreeReader(bytes).Read(document);
}

}  // namespace

void LoadPropListFromBuffer(std::string_view bytes, PropList& list) {
  std::string copy(bytes);
  try {
    list = ParseDocument(copy.data(), copy.size());
  } catch (const proplist_exception& error) {
    throw proplist_exception(std::string("not a property list: ") + error.what());
  }
}

void LoadPropList(const UString& path, PropList& list, int flag) {
  if (flag != 0) throw proplist_exception("LoadPropList: unknown flag " + std::to_string(flag));
  const os::Expected<os::FileBytes> bytes = os::ReadWholeFile(path);
  if (!bytes) throw filesupport::file_exception("cannot read property list", path, bytes.error());
  try {
    list = ParseDocument(bytes->data.get(), bytes->size);
  } catch (const proplist_exception& error) {
    throw proplist_exception("'" + std::string(utility::UTF16ToUTF8(path)) +
                             "' is not a property list: " + error.what());
  }
}

}  // namespace qelcore::proplist::utils
