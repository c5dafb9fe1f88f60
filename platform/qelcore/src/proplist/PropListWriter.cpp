#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include <qelcore/filesupport/AtomicFile.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

#include "proplist/PropListFormat.h"
#include "proplist/XmlText.h"

namespace qelcore::proplist::utils {
namespace {

constexpr unsigned int kFormatOptions = pugi::format_indent | pugi::format_attribute_single_quote;
constexpr char kIndent[] = "\t";

// Collects the printed document. The printer writes every line end as a line
// feed and leaves a text's carriage returns and line feeds as they are; here
// each line feed becomes "\r\n" (XML reads that back as one line feed, so a
// line feed in a text survives) and each carriage return, which can only come
// from a text, becomes "&#13;" (XML would read a bare one as a line end).
class LineEndWriter final : public pugi::xml_writer {
 public:
  explicit LineEndWriter(std::string& out) : out_(out) {}

  void write(const void* data, size_t size) override {
    const char* next = static_cast<const char*>(data);
    const char* end = next + size;
    while (next != end) {
      const char* stop = next;
      while (stop != end && *stop != '\n' && *stop != '\r') ++stop;
      out_.append(next, stop);
      if (stop == end) break;
      out_.append(*stop == '\n' ? "\r\n" : "&#13;");
      next = stop + 1;
    }
  }

 private:
  std::string& out_;
};

// Builds the document tree for a PropList, refusing texts the form cannot carry.
class TreeWriter {
 public:
  void Write(const PropList& list, pugi::xml_document& document) {
    document.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
    pugi::xml_node map = document.append_child(format::kMap);
    map.append_attribute(format::kVersionAttribute) = format::kVersion;
    WriteList(list, map.append_child(format::kList), 1);
  }

 private:
  void WriteList(const PropList& list, pugi::xml_node node, int depth) {
    if (depth > format::kMaxDepth) Fail("lists nested deeper than 256");
    for (const auto& [key, value] : list) {
      path_.push_back(&key);
      CheckText(key, "the key");
      pugi::xml_node pair = node.append_child(format::kPair);
      pair.append_child(format::kKey).text().set(key.data(), key.size());
      WriteValue(value, pair, depth);
      path_.pop_back();
    }
  }

  void WriteValue(const PropList::Value& value, pugi::xml_node pair, int depth) {
    switch (static_cast<ValueType>(value.index())) {
      case ValueType::kInt:
        WriteInt(pair, format::kSigned, std::get<int>(value));
        break;
      case ValueType::kUInt:
        WriteInt(pair, format::kUnsigned, std::get<unsigned int>(value));
        break;
      case ValueType::kDouble:
        WriteNumber(pair.append_child(format::kFloat), std::get<double>(value));
        break;
      case ValueType::kBool:
        pair.append_child(std::get<bool>(value) ? format::kTrue : format::kFalse);
        break;
      case ValueType::kString:
        WriteText(pair.append_child(format::kUString), ToUTF8(std::get<UString>(value)));
        break;
      case ValueType::kUTF8String:
        WriteText(pair.append_child(format::kString), std::get<UTF8String>(value));
        break;
      case ValueType::kPropList:
        WriteList(std::get<ChildList>(value).Get(), pair.append_child(format::kList), depth + 1);
        break;
    }
  }

  template <class Number>
  static void WriteInt(pugi::xml_node pair, const char* type, Number number) {
    pugi::xml_node node = pair.append_child(format::kInt);
    node.append_attribute(format::kTypeAttribute) = type;
    node.append_attribute(format::kSizeAttribute) = format::kSize32;
    WriteNumber(node, number);
  }

  template <class Number>
  static void WriteNumber(pugi::xml_node node, Number number) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, number);
    node.text().set(text, static_cast<size_t>(end - text));
  }

  void WriteText(pugi::xml_node node, std::string_view text) {
    CheckText(text, "the value");
    node.text().set(text.data(), text.size());
  }

  UTF8String ToUTF8(const UString& text) {
    try {
      return utility::UTF16ToUTF8(text, utility::IllFormed::kThrow);
    } catch (const utility::EncodingError&) {
      Fail("the value holds an unpaired surrogate, which XML cannot carry");
    }
  }

  void CheckText(std::string_view text, const char* what) {
    if (const auto fault = xmltext::FindFault(text))
      Fail(std::string(what) + " holds " + fault->reason + " at byte " + std::to_string(fault->offset));
  }

  [[noreturn]] void Fail(const std::string& reason) {
    std::string where;
    for (const std::string* key : path_) where += (where.empty() ? "\"" : "/\"") + *key + "\"";
    throw proplist_exception("cannot write property list: " + (where.empty() ? "" : "at key " + where + ", ") + reason);
  }

  std::vector<const std::string*> path_;
};

}  // namespace

std::string WritePropList(const PropList& list) {
  pugi::xml_document document;
  TreeWriter().Write(list, document);
  std::string bytes;
  LineEndWriter writer(bytes);
  document.save(writer, kIndent, kFormatOptions, pugi::encoding_utf8);
  return bytes;
}

void SavePropList(const filesupport::File& file, const PropList& list) {
  filesupport::ReplaceFileContents(file, WritePropList(list));
}

}  // namespace qelcore::proplist::utils
