#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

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
// dropped by the parser or skipped below.
constexpr unsigned int kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;

[[noreturn]] void Fail(const std::string& reason) { throw proplist_exception(reason); }

[[noreturn]] void FailAt(pugi::xml_node node, const std::string& reason) {
  Fail(reason + " at byte " + std::to_string(node.offset_debug()));
}

bool Named(pugi::xml_node node, const char* name) { return std::strcmp(node.name(), name) == 0; }

bool IsText(pugi::xml_node node) { return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata; }

bool IsWhiteSpace(const char* text) { return text[std::strspn(text, " \t\r\n")] == '\0'; }

// Builds a PropList from a parsed document, refusing anything outside the form.
class TreeReader {
 public:
  PropList Read(const pugi::xml_document& document) {
    pugi::xml_node root;
    for (pugi::xml_node node : document.children()) {
      if (node.type() == pugi::node_doctype) FailAt(node, "a document type declaration, which is not accepted,");
      if (IsText(node)) {
        SkipWhiteSpace(node);
        continue;
      }
      if (root) FailAt(node, "a second root element");
      root = node;
    }
    if (!root) Fail("no root element");
    if (!Named(root, format::kMap)) FailAt(root, std::string("root element <") + root.name() + ">, not <prop.map>,");
    const char* version = root.attribute(format::kVersionAttribute).value();
    if (std::strcmp(version, format::kVersion) != 0)
      FailAt(root, std::string("unsupported version \"") + version + "\" (expected \"4\")");

    PropList list;
    pugi::xml_node top;
    for (pugi::xml_node node : root.children()) {
      if (IsText(node)) {
        SkipWhiteSpace(node);
        continue;
      }
      if (!Named(node, format::kList)) FailAt(node, std::string("unknown element <") + node.name() + "> in <prop.map>");
      if (top) FailAt(node, "a second <prop.list> in <prop.map>");
      top = node;
    }
    if (!top) FailAt(root, "<prop.map> without a <prop.list>");
    ReadList(top, list, 1);
    return list;
  }

 private:
  // White space between elements is skipped; other text is out of place.
  static void SkipWhiteSpace(pugi::xml_node text) {
    if (IsWhiteSpace(text.value())) return;
    const pugi::xml_node parent = text.parent();
    FailAt(text, parent.type() == pugi::node_document ? std::string("text outside the root element")
                                                      : std::string("text in <") + parent.name() + ">");
  }

  void ReadList(pugi::xml_node node, PropList& list, int depth) {
    if (depth > format::kMaxDepth) FailAt(node, "lists nested deeper than 256");
    for (pugi::xml_node pair : node.children()) {
      if (IsText(pair)) {
        SkipWhiteSpace(pair);
        continue;
      }
      if (!Named(pair, format::kPair))
        FailAt(pair, std::string("unknown element <") + pair.name() + "> in <prop.list>");
      ReadPair(pair, list, depth);
    }
  }

  void ReadPair(pugi::xml_node pair, PropList& list, int depth) {
    pugi::xml_node key;
    pugi::xml_node value;
    for (pugi::xml_node node : pair.children()) {
      if (IsText(node)) {
        SkipWhiteSpace(node);
      } else if (!key) {
        if (!Named(node, format::kKey))
          FailAt(node, std::string("a pair that starts with <") + node.name() + ">, not <key>");
        key = node;
      } else if (!value) {
        value = node;
      } else {
        FailAt(node, "a pair with more than one value");
      }
    }
    if (!key) FailAt(pair, "a pair without a key");
    if (!value) FailAt(pair, "a pair without a value");
    ReadValue(value, std::string(Text(key)), list, depth);
  }

  void ReadValue(pugi::xml_node node, std::string key, PropList& list, int depth) {
    const char* name = node.name();
    if (std::strcmp(name, format::kInt) == 0) {
      ReadInt(node, std::move(key), list);
    } else if (std::strcmp(name, format::kFloat) == 0) {
      list.Set(std::move(key), ReadNumber<double>(node, "a float"));
    } else if (std::strcmp(name, format::kUString) == 0) {
      list.Set(std::move(key), utility::UTF8ToUTF16(Text(node), utility::IllFormed::kThrow));
    } else if (std::strcmp(name, format::kString) == 0) {
      list.Set(std::move(key), UTF8String(Text(node)));
    } else if (std::strcmp(name, format::kTrue) == 0 || std::strcmp(name, format::kFalse) == 0) {
      for (pugi::xml_node child : node.children()) {
        if (!IsText(child)) FailAt(child, std::string("an element in <") + name + ">");
        SkipWhiteSpace(child);
      }
      list.Set(std::move(key), std::strcmp(name, format::kTrue) == 0);
    } else if (std::strcmp(name, format::kList) == 0) {
      ReadList(node, *list.AddPropList(key), depth + 1);
    } else {
      FailAt(node, std::string("unknown element <") + name + ">");
    }
  }

  void ReadInt(pugi::xml_node node, std::string key, PropList& list) {
    const char* type = node.attribute(format::kTypeAttribute).value();
    const char* size = node.attribute(format::kSizeAttribute).value();
    if (std::strcmp(size, format::kSize32) != 0)
      FailAt(node, std::string("an int of size \"") + size + "\" (expected \"32\")");
    if (std::strcmp(type, format::kSigned) == 0) {
      list.Set(std::move(key), ReadNumber<int>(node, "a signed 32-bit int"));
    } else if (std::strcmp(type, format::kUnsigned) == 0) {
      list.Set(std::move(key), ReadNumber<unsigned int>(node, "an unsigned 32-bit int"));
    } else {
      FailAt(node, std::string("an int of type \"") + type + "\" (expected \"signed\" or \"unsigned\")");
    }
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

  // The text of a value element: its text and CDATA children joined.
  std::string_view Text(pugi::xml_node element) {
    pugi::xml_node first = element.first_child();
    if (!first) return {};
    if (!IsText(first)) FailAt(first, std::string("an element in <") + element.name() + ">");
    if (!first.next_sibling()) return first.value();
    joined_.clear();
    for (pugi::xml_node child : element.children()) {
      if (!IsText(child)) FailAt(child, std::string("an element in <") + element.name() + ">");
      joined_ += child.value();
    }
    return joined_;
  }

  std::string joined_;
};

// The list in a document; throws proplist_exception saying what is wrong.
PropList ParseDocument(std::string_view bytes) {
  if (const auto fault = xmltext::FindDocumentFault(bytes))
    Fail(fault->reason + " at byte " + std::to_string(fault->offset));
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_utf8);
  if (!parsed)
    Fail(std::string("malformed XML (") + parsed.description() + ") at byte " + std::to_string(parsed.offset));
  return TreeReader().Read(document);
}

}  // namespace

void LoadPropListFromBuffer(std::string_view bytes, PropList& list) {
  try {
    list = ParseDocument(bytes);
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
