#include <charconv>
#include <string>
#include <vector>

#include <qelcore/filesupport/AtomicFile.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

#include "proplist/PropListFormat.h"
#include "proplist/XmlText.h"

namespace qelcore::proplist::utils {
namespace {

// Writes the document for a PropList straight into a string, refusing texts
// the form cannot carry. The form is small and fixed, so it is printed here
// rather than through a document tree: only text needs escaping, attribute
// values are constants. The reader (and the fuzzer's round trip) hold the
// output to the parser's view of XML.
class DocumentWriter {
 public:
  std::string Write(const PropList& list) {
    out_.reserve(EstimateSize(list, 1));
    out_ += "<?xml version='1.0'?>\r\n<prop.map version='4'>";
    WriteList(list, 1);
    out_ += "\r\n</prop.map>\r\n";
    return std::move(out_);
  }

 private:
  // About the size of the printed list (a little more for plain texts), so
  // that the output is rarely copied as it grows.
  static std::size_t EstimateSize(const PropList& list, int level) {
    constexpr std::size_t kMarkupPerPair = 96;
    std::size_t size = 64;
    for (const auto& [key, value] : list) {
      size += kMarkupPerPair + 6 * static_cast<std::size_t>(level) + key.size();
      if (const auto* child = std::get_if<ChildList>(&value)) size += EstimateSize(child->Get(), level + 1);
      if (const auto* text = std::get_if<UString>(&value)) size += text->size() + text->size() / 2;
      if (const auto* text = std::get_if<UTF8String>(&value)) size += text->size();
    }
    return size;
  }

  // level counts the lists from the top (1); a list of level n is indented
  // by 2n - 1 tabs, its pairs by one more and their key and value by two.
  void WriteList(const PropList& list, int level) {
    if (level > format::kMaxDepth) Fail("lists nested deeper than 256");
    const int depth = 2 * level - 1;
    StartLine(depth);
    if (list.IsEmpty()) {
      out_ += "<prop.list/>";
      return;
    }
    out_ += "<prop.list>";
    for (const auto& [key, value] : list) {
      path_.push_back(&key);
      StartLine(depth + 1);
      out_ += "<prop.pair>";
      StartLine(depth + 2);
      WriteElement(format::kKey, key, "the key");
      WriteValue(value, level);
      StartLine(depth + 1);
      out_ += "</prop.pair>";
      path_.pop_back();
    }
    StartLine(depth);
    out_ += "</prop.list>";
  }

  // A value in a list of the given level.
  void WriteValue(const PropList::Value& value, int level) {
    const auto type = static_cast<ValueType>(value.index());
    if (type == ValueType::kPropList) {
      WriteList(std::get<ChildList>(value).Get(), level + 1);
      return;
    }
    StartLine(2 * level + 1);
    switch (type) {
      case ValueType::kInt:
        out_ += "<int type='signed' size='32'>";
        WriteNumber(std::get<int>(value));
        out_ += "</int>";
        break;
      case ValueType::kUInt:
        out_ += "<int type='unsigned' size='32'>";
        WriteNumber(std::get<unsigned int>(value));
        out_ += "</int>";
        break;
      case ValueType::kDouble:
        out_ += "<float>";
        WriteNumber(std::get<double>(value));
        out_ += "</float>";
        break;
      case ValueType::kBool:
        out_ += std::get<bool>(value) ? "<true/>" : "<false/>";
        break;
      case ValueType::kString:
        WriteElement(format::kUString, ToUTF8(std::get<UString>(value)), "the value");
        break;
      case ValueType::kUTF8String:
        WriteElement(format::kString, std::get<UTF8String>(value), "the value");
        break;
      case ValueType::kPropList:
        break;
    }
  }

  // A line end, then one tab per level.
  void StartLine(int depth) {
    out_ += "\r\n";
    out_.append(static_cast<std::size_t>(depth), '\t');
  }

  template <class Number>
  void WriteNumber(Number number) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, number);
    out_.append(text, result.ptr);
  }

  void WriteElement(std::string_view name, std::string_view text, const char* what) {
    if (const auto fault = xmltext::FindFault(text))
      Fail(std::string(what) + " holds " + fault->reason + " at byte " + std::to_string(fault->offset));
    out_ += '<';
    out_ += name;
    out_ += '>';
    WriteEscaped(text);
    out_ += "</";
    out_ += name;
    out_ += '>';
  }

  // Escapes the characters that markup gives a meaning to. A carriage return
  // becomes "&#13;" (XML would read a bare one as a line end); a line feed
  // becomes a "\r\n" line end, which XML reads back as one line feed.
  void WriteEscaped(std::string_view text) {
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char* escaped = nullptr;
      switch (text[i]) {
        case '&':
          escaped = "&amp;";
          break;
        case '<':
          escaped = "&lt;";
          break;
        case '>':
          escaped = "&gt;";
          break;
        case '\r':
          escaped = "&#13;";
          break;
        case '\n':
          escaped = "\r\n";
          break;
        default:
          continue;
      }
      out_.append(text.data() + plainFrom, i - plainFrom);
      out_ += escaped;
      plainFrom = i + 1;
    }
    out_.append(text.data() + plainFrom, text.size() - plainFrom);
  }

  UTF8String ToUTF8(const UString& text) {
    try {
      return utility::UTF16ToUTF8(text, utility::IllFormed::kThrow);
    } catch (const utility::EncodingError&) {
      Fail("the value holds an unpaired surrogate, which XML cannot carry");
    }
  }

  [[noreturn]] void Fail(const std::string& reason) {
    std::string where;
    for (const std::string* key : path_) where += (where.empty() ? "\"" : "/\"") + *key + "\"";
    throw proplist_exception("cannot write property list: " + (where.empty() ? "" : "at key " + where + ", ") + reason);
  }

  std::string out_;
  std::vector<const std::string*> path_;
};

}  // namespace

std::string WritePropList(const PropList& list) { return DocumentWriter().Write(list); }

void SavePropList(const filesupport::File& file, const PropList& list) {
  filesupport::ReplaceFileContents(file, WritePropList(list));
}

}  // namespace qelcore::proplist::utils
