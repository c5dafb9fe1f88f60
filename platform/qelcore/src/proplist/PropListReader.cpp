#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/utf16.h>
#include <unicode/utf8.h>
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
// Text outside the root element is kept as nodes of the document
// (parse_fragment), so that the reader can refuse it rather than the parser
// dropping it; the reader also insists on exactly one root element.
constexpr unsigned int kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype |
                                       pugi::parse_embed_pcdata | pugi::parse_fragment;

[[noreturn]] void Fail(const std::string& reason) { throw proplist_exception(reason); }

[[noreturn]] void FailAtOffset(std::ptrdiff_t offset, const std::string& reason) {
  Fail(reason + " at byte " + std::to_string(offset));
}

[[noreturn]] void FailAt(pugi::xml_node node, const std::string& reason) { FailAtOffset(node.offset_debug(), reason); }

// A node's type tells a missing node (node_null) from a present one, so the
// loops below ask for it rather than testing the node first.
bool IsText(pugi::xml_node_type type) { return type == pugi::node_pcdata || type == pugi::node_cdata; }

bool IsWhiteSpace(const char* text) { return *text == '\0' || text[std::strspn(text, " \t\r\n")] == '\0'; }

// Builds a PropList from a parsed document, refusing anything outside the form.
//
// Every question to the parser's tree is a call into its library, so the walk
// asks each node as little as it can. With the options above only elements
// have names: a node with a name is an element, and only a node without one
// is asked for its type.
class TreeReader {
 public:
  // bytes: the buffer the document was parsed in, which holds its names and values.
  explicit TreeReader(std::string_view bytes)
      : begin_(reinterpret_cast<std::uintptr_t>(bytes.data())), end_(begin_ + bytes.size()) {}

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
    if (!Is(root.name(), format::kMap))
      FailAt(root, std::string("root element <") + root.name() + ">, not <prop.map>,");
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
    pugi::xml_node node;
    const char* name;
    bool present;  // false at the end of the siblings
  };

  // Whether text (a name or value) is the literal. Names and values lie in the
  // parsed bytes; where the literal's size of bytes can be read there, they
  // are compared at once, else one by one, stopping at the first difference.
  template <std::size_t N>
  bool Is(const char* text, const char (&literal)[N]) const {
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    if (at >= begin_ && end_ - at >= N) return std::memcmp(text, literal, N) == 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (text[i] != literal[i]) return false;
    }
    return true;
  }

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

  // node, or when node is text the first node after it that is not: white
  // space between elements is skipped, other text refused.
  static Element SkipText(pugi::xml_node node) {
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
  static pugi::xml_node SkipTextToEnd(pugi::xml_node node) {
    for (;; node = node.next_sibling()) {
      const pugi::xml_node_type type = node.type();
      if (!IsText(type)) return node;
      SkipWhiteSpace(node);
    }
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
    for (Element pair = SkipText(node.first_child()); pair.present; pair = SkipText(pair.node.next_sibling())) {
      if (!Is(pair.name, format::kPair))
        FailAt(pair.node, std::string("unknown element <") + pair.name + "> in <prop.list>");
      ReadPair(pair.node, depth, entries);
    }
    return PropList::FromEntries(std::move(entries));
  }

  void ReadPair(pugi::xml_node pair, int depth, std::vector<PropList::Entry>& entries) {
    SkipOwnWhiteSpace(pair);
    const Element key = SkipText(pair.first_child());
    if (!key.present) FailAt(pair, "a pair without a key");
    if (!Is(key.name, format::kKey))
      FailAt(key.node, std::string("a pair that starts with <") + key.name + ">, not <key>");
    const Element value = SkipText(key.node.next_sibling());
    if (!value.present) FailAt(pair, "a pair without a value");
    const pugi::xml_node extra = SkipTextToEnd(value.node.next_sibling());
    if (extra.type() != pugi::node_null) FailAt(extra, "a pair with more than one value");
    std::string keyText(Text(key.node));
    entries.emplace_back(std::move(keyText), ReadValue(value, depth));
  }

  PropList::Value ReadValue(const Element& element, int depth) {
    const pugi::xml_node node = element.node;
    const char* name = element.name;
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
        if (Is(name, format::kUString)) return ToUTF16(Text(node));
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
    // The form writes type, then size; any other order, or more attributes,
    // is looked up by name (the first of each name counts).
    const pugi::xml_attribute first = node.first_attribute();
    const pugi::xml_attribute second = first.next_attribute();
    const bool inOrder = Is(first.name(), format::kTypeAttribute) && Is(second.name(), format::kSizeAttribute);
    const char* type = (inOrder ? first : node.attribute(format::kTypeAttribute)).value();
    const char* size = (inOrder ? second : node.attribute(format::kSizeAttribute)).value();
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

  // UTF-16 for the UTF-8 text of a ustring, written straight into the string:
  // ASCII is widened as it stands (sixteen bytes at a time), anything else is
  // decoded. The
  // document was checked to be well-formed before it was parsed; should text
  // be ill-formed all the same, the general conversion says why.
  static UString ToUTF16(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    UString result(text.size(), u'\0');
    char16_t* const units = result.data();
    int64_t written = 0;
    for (int64_t i = 0; i < length;) {
#if defined(__SSE2__)
      if (length - i >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(block) == 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(units + written), _mm_unpacklo_epi8(block, _mm_setzero_si128()));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(units + written + 8),
                           _mm_unpackhi_epi8(block, _mm_setzero_si128()));
          i += 16;
          written += 16;
          continue;
        }
      }
#endif
      if (bytes[i] < 0x80) {
        units[written++] = bytes[i++];
        continue;
      }
      UChar32 c = 0;
      U8_NEXT(bytes, i, length, c);
      if (c < 0) return utility::UTF8ToUTF16(text, utility::IllFormed::kThrow);
      U16_APPEND_UNSAFE(units, written, c);
    }
    result.resize(static_cast<std::size_t>(written));
    return result;
  }

  std::uintptr_t begin_;
  std::uintptr_t end_;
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
  return TreeReader(bytes).Read(document);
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
