#include <charconv>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <pugixml.hpp>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

#include "proplist/PropListFormat.h"
#include "proplist/ReadFileBytes.h"
#include "proplist/XmlText.h"

namespace qelcore::proplist::utils {
namespace {

// No entity expansion beyond the predefined ones; document type declarations
// are parsed only so that they can be refused. A value that is all white
// space is kept (parse_ws_pcdata_single); white space between elements is
// dropped by the parser or skipped below. The text that comes first in an
// element is stored as the element's own value (parse_embed_pcdata), which
// spares the parser and the reader a node for nearly every key and value.
constexpr unsigned int kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype | pugi::parse_embed_pcdata;

[[noreturn]] void Fail(const std::string& reason) { throw proplist_exception(reason); }

[[noreturn]] void FailAtOffset(std::ptrdiff_t offset, const std::string& reason) {
  Fail(reason + " at byte " + std::to_string(offset));
}

[[noreturn]] void FailAt(pugi::xml_node node, const std::string& reason) { FailAtOffset(node.offset_debug(), reason); }

// Whether text is the literal, compared inline (names are short and many);
// stops at the first difference, so it never reads past text's end.
template <std::size_t N>
bool Is(const char* text, const char (&literal)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text[i] != literal[i]) return false;
  }
  return true;
}

template <std::size_t N>
bool Named(pugi::xml_node node, const char (&name)[N]) {
  return Is(node.name(), name);
}

// A node's type tells a missing node (node_null) from a present one, so the
// loops below ask for it once per node rather than testing the node first.
bool IsText(pugi::xml_node_type type) { return type == pugi::node_pcdata || type == pugi::node_cdata; }

bool IsWhiteSpace(const char* text) { return *text == '\0' || text[std::strspn(text, " \t\r\n")] == '\0'; }

// Builds a PropList from a parsed document, refusing anything outside the form.
class TreeReader {
 public:
  PropList Read(const pugi::xml_document& document) {
    pugi::xml_node root;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
      const pugi::xml_node_type type = node.type();
      if (type == pugi::node_doctype) FailAt(node, "a document type declaration, which is not accepted,");
      if (IsText(type)) {
        SkipWhiteSpace(node);
        continue;
      }
      if (root) FailAt(node, "a second root element");
      root = node;
    }
    if (!root) Fail("no root element");
    if (!Named(root, format::kMap)) FailAt(root, std::string("root element <") + root.name() + ">, not <prop.map>,");
    const char* version = root.attribute(format::kVersionAttribute).value();
    if (!Is(version, format::kVersion))
      FailAt(root, std::string("unsupported version \"") + version + "\" (expected \"4\")");

    SkipOwnWhiteSpace(root);
    pugi::xml_node top;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
      if (IsText(node.type())) {
        SkipWhiteSpace(node);
        continue;
      }
      if (!Named(node, format::kList)) FailAt(node, std::string("unknown element <") + node.name() + "> in <prop.map>");
      if (top) FailAt(node, "a second <prop.list> in <prop.map>");
      top = node;
    }
    if (!top) FailAt(root, "<prop.map> without a <prop.list>");
    return ReadList(top, 1);
  }

 private:
  // White space between elements is skipped; other text is out of place.
  static void SkipWhiteSpace(pugi::xml_node text) {
    if (IsWhiteSpace(text.value())) return;
    const pugi::xml_node parent = text.parent();
    FailAt(text, parent.type() == pugi::node_document ? std::string("text outside the root element")
                                                      : std::string("text in <") + parent.name() + ">");
  }

  // The same for the text that the parser stored as an element's own value.
  static void SkipOwnWhiteSpace(pugi::xml_node element) {
    const char* text = element.value();
    if (IsWhiteSpace(text)) return;
    const char* name = element.name();
    // The value lies in the parsed bytes after the element's name.
    FailAtOffset(element.offset_debug() + (text - name), std::string("text in <") + name + ">");
  }

  // node, or when node is text the first element after it: white space
  // between elements is skipped, other text refused. A missing node (at the
  // end of the siblings) is returned as it is.
  static pugi::xml_node SkipText(pugi::xml_node node) {
    for (; IsText(node.type()); node = node.next_sibling()) SkipWhiteSpace(node);
    return node;
  }

  // How many elements node holds, so that a list's entries are put straight
  // into an array of their number.
  static std::size_t CountElements(pugi::xml_node node) {
    std::size_t count = 0;
    for (pugi::xml_node child = node.first_child();; child = child.next_sibling()) {
      const pugi::xml_node_type type = child.type();
      if (type == pugi::node_null) return count;
      count += type == pugi::node_element;
    }
  }

  PropList ReadList(pugi::xml_node node, int depth) {
    if (depth > format::kMaxDepth) FailAt(node, "lists nested deeper than 256");
    SkipOwnWhiteSpace(node);
    std::vector<PropList::Entry> entries;
    entries.reserve(CountElements(node));
    for (pugi::xml_node pair = SkipText(node.first_child()); pair.type() != pugi::node_null;
         pair = SkipText(pair.next_sibling())) {
      if (!Named(pair, format::kPair))
        FailAt(pair, std::string("unknown element <") + pair.name() + "> in <prop.list>");
      ReadPair(pair, depth, entries);
    }
    return PropList::FromEntries(std::move(entries));
  }

  void ReadPair(pugi::xml_node pair, int depth, std::vector<PropList::Entry>& entries) {
    SkipOwnWhiteSpace(pair);
    const pugi::xml_node key = SkipText(pair.first_child());
    if (key.type() == pugi::node_null) FailAt(pair, "a pair without a key");
    if (!Named(key, format::kKey)) FailAt(key, std::string("a pair that starts with <") + key.name() + ">, not <key>");
    const pugi::xml_node value = SkipText(key.next_sibling());
    if (value.type() == pugi::node_null) FailAt(pair, "a pair without a value");
    const pugi::xml_node extra = SkipText(value.next_sibling());
    if (extra.type() != pugi::node_null) FailAt(extra, "a pair with more than one value");
    std::string keyText(Text(key));
    entries.emplace_back(std::move(keyText), ReadValue(value, depth));
  }

  PropList::Value ReadValue(pugi::xml_node node, int depth) {
    const char* name = node.name();
    // The first letter picks the one name to compare with.
    switch (name[0]) {
      case 'i':
        if (Is(name, format::kInt)) return ReadInt(node);
        break;
      case 'f':
        if (Is(name, format::kFloat)) return ReadNumber<double>(node, "a float");
        if (Is(name, format::kFalse)) return ReadBool(node, false);
        break;
      case 'u':
        if (Is(name, format::kUString)) return utility::UTF8ToUTF16(Text(node), utility::IllFormed::kThrow);
        break;
      case 's':
        if (Is(name, format::kString)) return UTF8String(Text(node));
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

  PropList::Value ReadBool(pugi::xml_node node, bool value) {
    SkipOwnWhiteSpace(node);
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (!IsText(child.type())) FailAt(child, std::string("an element in <") + node.name() + ">");
      SkipWhiteSpace(child);
    }
    return value;
  }

  PropList::Value ReadInt(pugi::xml_node node) {
    const char* type = node.attribute(format::kTypeAttribute).value();
    const char* size = node.attribute(format::kSizeAttribute).value();
    if (!Is(size, format::kSize32)) FailAt(node, std::string("an int of size \"") + size + "\" (expected \"32\")");
    if (Is(type, format::kSigned)) return ReadNumber<int>(node, "a signed 32-bit int");
    if (Is(type, format::kUnsigned)) return ReadNumber<unsigned int>(node, "an unsigned 32-bit int");
    FailAt(node, std::string("an int of type \"") + type + "\" (expected \"signed\" or \"unsigned\")");
  }

  template <class Number>
  Number ReadNumber(pugi::xml_node node, const char* what) {
    const std::string_view text = Text(node);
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
  std::string_view Text(pugi::xml_node element) {
    const std::string_view own = element.value();
    pugi::xml_node child = element.first_child();
    pugi::xml_node_type type = child.type();
    if (type == pugi::node_null) return own;
    joined_ = own;
    for (; type != pugi::node_null; child = child.next_sibling(), type = child.type()) {
      if (!IsText(type)) FailAt(child, std::string("an element in <") + element.name() + ">");
      joined_ += child.value();
    }
    return joined_;
  }

  std::string joined_;
};

// The list in a document; throws proplist_exception saying what is wrong.
// The document is parsed in place: bytes are overwritten.
PropList ParseDocument(std::string& bytes) {
  if (const auto fault = xmltext::FindDocumentFault(bytes))
    Fail(fault->reason + " at byte " + std::to_string(fault->offset));
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer_inplace(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_utf8);
  if (!parsed)
    Fail(std::string("malformed XML (") + parsed.description() + ") at byte " + std::to_string(parsed.offset));
  return TreeReader().Read(document);
}

}  // namespace

void LoadPropListFromBuffer(std::string_view bytes, PropList& list) {
  std::string copy(bytes);
  try {
    list = ParseDocument(copy);
  } catch (const proplist_exception& error) {
    throw proplist_exception(std::string("not a property list: ") + error.what());
  }
}

void LoadPropList(const UString& path, PropList& list, int flag) {
  if (flag != 0) throw proplist_exception("LoadPropList: unknown flag " + std::to_string(flag));
  std::string bytes;
  if (const std::error_code error = platform::ReadFileBytes(path, bytes))
    throw filesupport::file_exception("cannot read property list", path, error);
  try {
    list = ParseDocument(bytes);
  } catch (const proplist_exception& error) {
    throw proplist_exception("'" + std::string(utility::UTF16ToUTF8(path)) +
                             "' is not a property list: " + error.what());
  }
}

}  // namespace qelcore::proplist::utils
