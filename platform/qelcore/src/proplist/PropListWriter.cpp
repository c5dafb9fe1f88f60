#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <qelcore/filesupport/AtomicFile.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

#include "proplist/PropListFormat.h"
#include "proplist/XmlText.h"

namespace qelcore::proplist::utils {
namespace {

// The bytes that begin a line of the given depth: a line end, then one tab per
// level, for every depth up to that of the deepest value.
constexpr std::size_t kMaxLineDepth = 2 * format::kMaxDepth + 1;
constexpr std::array<char, 2 + kMaxLineDepth> MakeLineStarts() {
  std::array<char, 2 + kMaxLineDepth> starts{};
  starts[0] = '\r';
  starts[1] = '\n';
  for (std::size_t i = 2; i < starts.size(); ++i) starts[i] = '\t';
  return starts;
}
constexpr std::array<char, 2 + kMaxLineDepth> kLineStarts = MakeLineStarts();

// What each byte of a text is written as. Most bytes stand for themselves;
// the characters that markup gives a meaning to are escaped: a carriage
// return becomes "&#13;" (XML would read a bare one as a line end), a line
// feed a "\r\n" line end, which XML reads back as one line feed. Control
// characters and bytes of multi-byte characters are copied too, but make the
// text go through the full check of what XML can carry.
enum ByteKind : unsigned char { kPlain, kChecked, kAmpersand, kLess, kGreater, kCarriageReturn, kLineFeed };
constexpr std::string_view kEscapes[] = {"", "", "&amp;", "&lt;", "&gt;", "&#13;", "\r\n"};
constexpr std::size_t kMaxEscapeSize = 5;

constexpr std::array<ByteKind, 256> MakeByteKinds() {
  std::array<ByteKind, 256> kinds{};
  for (std::size_t c = 0; c < kinds.size(); ++c) kinds[c] = c < 0x20 || c >= 0x80 ? kChecked : kPlain;
  kinds['\t'] = kPlain;
  kinds['&'] = kAmpersand;
  kinds['<'] = kLess;
  kinds['>'] = kGreater;
  kinds['\r'] = kCarriageReturn;
  kinds['\n'] = kLineFeed;
  return kinds;
}
constexpr std::array<ByteKind, 256> kByteKinds = MakeByteKinds();

// Writes the document for a PropList straight into a string, refusing texts
// the form cannot carry. The form is small and fixed, so it is printed here
// rather than through a document tree: only text needs escaping, attribute
// values are constants. The reader (and the fuzzer's round trip) hold the
// output to the parser's view of XML.
//
// The string is sized up front and written through a cursor; each piece of
// output first makes sure of room for the most bytes it can take.
class DocumentWriter {
 public:
  std::string Write(const PropList& list) {
    out_.resize(EstimateSize(list, 1));
    cursor_ = out_.data();
    end_ = cursor_ + out_.size();
    Put("<?xml version='1.0'?>\r\n<prop.map version='4'>");
    WriteList(list, 1);
    Put("\r\n</prop.map>\r\n");
    out_.resize(static_cast<std::size_t>(cursor_ - out_.data()));
    return std::move(out_);
  }

 private:
  // About the size of the printed list (a little more for plain texts), so
  // that the output rarely grows.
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
      Put("<prop.list/>");
      return;
    }
    Put("<prop.list>");
    for (const auto& [key, value] : list) {
      path_.push_back(&key);
      StartLine(depth + 1);
      Put("<prop.pair>");
      StartLine(depth + 2);
      WriteElement("<key>", key, "</key>", "the key");
      WriteValue(value, level);
      StartLine(depth + 1);
      Put("</prop.pair>");
      path_.pop_back();
    }
    StartLine(depth);
    Put("</prop.list>");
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
        Put("<int type='signed' size='32'>");
        PutNumber(std::get<int>(value));
        Put("</int>");
        break;
      case ValueType::kUInt:
        Put("<int type='unsigned' size='32'>");
        PutNumber(std::get<unsigned int>(value));
        Put("</int>");
        break;
      case ValueType::kDouble:
        Put("<float>");
        PutNumber(std::get<double>(value));
        Put("</float>");
        break;
      case ValueType::kBool:
        if (std::get<bool>(value)) {
          Put("<true/>");
        } else {
          Put("<false/>");
        }
        break;
      case ValueType::kString:
        WriteElement("<ustring>", ToUTF8(std::get<UString>(value)), "</ustring>", "the value");
        break;
      case ValueType::kUTF8String:
        WriteElement("<string>", std::get<UTF8String>(value), "</string>", "the value");
        break;
      case ValueType::kPropList:
        break;
    }
  }

  // An element of text, between the tags given as literals.
  template <std::size_t N, std::size_t M>
  void WriteElement(const char (&start)[N], std::string_view text, const char (&end)[M], const char* what) {
    Put(start);
    if (PutEscaped(text)) {
      if (const auto fault = xmltext::FindFault(text))
        Fail(std::string(what) + " holds " + fault->reason + " at byte " + std::to_string(fault->offset));
    }
    Put(end);
  }

  // A line end, then one tab per level.
  void StartLine(int depth) { Put(std::string_view(kLineStarts.data(), 2 + static_cast<std::size_t>(depth))); }

  void MakeRoom(std::size_t size) {
    if (static_cast<std::size_t>(end_ - cursor_) < size) Grow(size);
  }

  [[gnu::noinline]] void Grow(std::size_t size) {
    const auto used = static_cast<std::size_t>(cursor_ - out_.data());
    out_.resize(std::max(2 * out_.size(), used + size));
    cursor_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }

  void Put(std::string_view bytes) {
    MakeRoom(bytes.size());
    std::memcpy(cursor_, bytes.data(), bytes.size());
    cursor_ += bytes.size();
  }

  // A literal, copied without measuring it.
  template <std::size_t N>
  void Put(const char (&literal)[N]) {
    Put(std::string_view(literal, N - 1));
  }

  template <class Number>
  void PutNumber(Number number) {
    constexpr std::size_t kMaxNumberSize = 32;
    MakeRoom(kMaxNumberSize);
    cursor_ = std::to_chars(cursor_, end_, number).ptr;
  }

  // Writes text escaped; returns whether it holds a byte that needs the
  // full check.
  bool PutEscaped(std::string_view text) {
    MakeRoom(kMaxEscapeSize * text.size());
    bool needsCheck = false;
    char* out = cursor_;
    for (const char c : text) {
      const ByteKind kind = kByteKinds[static_cast<unsigned char>(c)];
      if (kind <= kChecked) {
        needsCheck |= kind == kChecked;
        *out++ = c;
      } else {
        const std::string_view escape = kEscapes[kind];
        std::memcpy(out, escape.data(), escape.size());
        out += escape.size();
      }
    }
    cursor_ = out;
    return needsCheck;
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
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  std::vector<const std::string*> path_;
};

}  // namespace

std::string WritePropList(const PropList& list) { return DocumentWriter().Write(list); }

void SavePropList(const filesupport::File& file, const PropList& list, bool syncToDisk) {
  filesupport::ReplaceFileContents(file, WritePropList(list), syncToDisk);
}

}  // namespace qelcore::proplist::utils
