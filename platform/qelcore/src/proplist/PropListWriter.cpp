#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <qelcore/filesupport/ReplaceFileContents.h>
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
// Each escape padded to eight bytes, so that it is copied as one word.
struct Escape {
  char bytes[8];
  std::size_t size;
};
constexpr Escape kEscapes[] = {{"", 0}, {"", 0}, {"&amp;", 5}, {"&lt;", 4}, {"&gt;", 4}, {"&#13;", 5}, {"\r\n", 2}};
// The most bytes one byte of UTF-8 text, or one code unit of UTF-16 text, is
// written as.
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

// Line starts up to this size are copied as a block of this size, of which
// only the line start is kept; the output always has room for the overshoot.
constexpr std::size_t kShortLine = 32;
// Room for the markup of one pair besides its texts and line starts: the tags
// (75 bytes at most), a number (at most 32) and the overshoot of a line start
// or an escape.
constexpr std::size_t kPairMarkup = 144;

// A byte that is not plain, written at out; returns the end of what was
// written. A byte to be checked is copied and noted in needsCheck.
char* PutSpecial(char* out, char c, bool& needsCheck) {
  const ByteKind kind = kByteKinds[static_cast<unsigned char>(c)];
  if (kind == kChecked) {
    needsCheck = true;
    *out = c;
    return out + 1;
  }
  const Escape& escape = kEscapes[kind];
  std::memcpy(out, escape.bytes, sizeof escape.bytes);
  return out + escape.size;
}

// One UTF-16 character at units[i], written at out as UTF-8 (escaped when
// ASCII); advances i. Returns the end of what was written, or nullptr at an
// unpaired surrogate. needsCheck is set for a character that XML cannot carry.
char* PutCharacter(char* out, const char16_t* units, int64_t& i, int64_t length, bool& needsCheck) {
  const char16_t unit = units[i];
  if (unit < 0x80) {
    ++i;
    const char c = static_cast<char>(unit);
    if (kByteKinds[unit] != kPlain) return PutSpecial(out, c, needsCheck);
    *out = c;
    return out + 1;
  }
  UChar32 c = 0;
  U16_NEXT(units, i, length, c);
  if (U_IS_SURROGATE(c)) return nullptr;
  needsCheck |= c >= 0xFFFE && c <= 0xFFFF;
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  int32_t written = 0;
  U8_APPEND_UNSAFE(bytes, written, c);
  return out + written;
}

#if defined(__SSE2__)
// A bit for each byte of block that is not plain: control characters other
// than tab, bytes from 0x80 up, and the characters that markup gives a meaning to.
unsigned NotPlainBits(__m128i block) {
  // Compared as signed bytes, everything from 0x80 up is below 0x20 too.
  const __m128i control =
      _mm_andnot_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\t')), _mm_cmplt_epi8(block, _mm_set1_epi8(0x20)));
  const __m128i markup =
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('&')),
                   _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('<')), _mm_cmpeq_epi8(block, _mm_set1_epi8('>'))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, markup)));
}

__m128i Load32(const void* at) {
  int32_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return _mm_cvtsi32_si128(word);
}

void Store32(char* at, __m128i block) {
  const int32_t word = _mm_cvtsi128_si32(block);
  std::memcpy(at, &word, sizeof word);
}

// Sixteen bytes of UTF-8 text as they are.
__m128i LoadBlock(const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

// Sixteen UTF-16 units narrowed to bytes with saturation: an ASCII unit gives
// itself, any other unit a byte that is not plain.
__m128i LoadBlock(const char16_t* units) {
  return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8)));
}

// The tails of texts (4 to 15 bytes or units after the blocks of sixteen):
// when they are all plain they are copied to out as two overlapping blocks,
// and true is returned.
bool PutPlainTail(char* out, const char* in, std::ptrdiff_t left) {
  if (left >= 8) {
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + left - 8));
    if (NotPlainBits(_mm_unpacklo_epi64(first, last)) != 0) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + left - 8), last);
    return true;
  }
  const __m128i first = Load32(in);
  const __m128i last = Load32(in + left - 4);
  if ((NotPlainBits(_mm_unpacklo_epi32(first, last)) & 0xFF) != 0) return false;
  Store32(out, first);
  Store32(out + left - 4, last);
  return true;
}

bool PutPlainTail(char* out, const char16_t* in, int64_t left) {
  if (left >= 8) {
    const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + left - 8)));
    if (NotPlainBits(bytes) != 0) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + left - 8), _mm_srli_si128(bytes, 8));
    return true;
  }
  const __m128i units = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + left - 4)));
  const __m128i bytes = _mm_packus_epi16(units, _mm_setzero_si128());
  if ((NotPlainBits(bytes) & 0xFF) != 0) return false;
  Store32(out, bytes);
  Store32(out + left - 4, _mm_srli_si128(bytes, 4));
  return true;
}
#endif

// Writes text escaped at out, which has room for kMaxEscapeSize bytes per
// unit of text and some markup after it; returns the end of what was written,
// or nullptr where putCharacter stops. putCharacter(out, i) writes the
// character at units[i] (escaped where it needs that), advances i past it and
// returns the end of what it wrote, or nullptr to stop.
template <class Unit, class PutCharacterAt>
char* PutEscapedUnits(char* out, const Unit* units, int64_t length, PutCharacterAt putCharacter) {
  int64_t i = 0;
#if defined(__SSE2__)
  // Sixteen units at a time. A block is stored whole (there is room), of
  // which only the plain start is kept.
  while (length - i >= 16) {
    const __m128i block = LoadBlock(units + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const unsigned special = NotPlainBits(block);
    if (special == 0) {
      i += 16;
      out += 16;
      continue;
    }
    const int plain = __builtin_ctz(special);
    i += plain;
    out = putCharacter(out + plain, i);
    if (!out) return nullptr;
  }
  if (length - i >= 4 && PutPlainTail(out, units + i, length - i)) return out + (length - i);
#endif
  while (i < length) {
    out = putCharacter(out, i);
    if (!out) return nullptr;
  }
  return out;
}

// Writes UTF-8 text escaped at out (see PutEscapedUnits). needsCheck is set
// when text holds a byte that needs the full check.
char* PutEscaped(char* out, std::string_view text, bool& needsCheck) {
  return PutEscapedUnits(out, text.data(), static_cast<int64_t>(text.size()), [&](char* at, int64_t& i) {
    const char c = text[i++];
    if (kByteKinds[static_cast<unsigned char>(c)] != kPlain) return PutSpecial(at, c, needsCheck);
    *at = c;
    return at + 1;
  });
}

// The same for UTF-16 text, converted to UTF-8 on the way; stops at an
// unpaired surrogate and returns nullptr. needsCheck is set when text holds a
// control character or a code point (U+FFFE, U+FFFF) that XML cannot carry.
char* PutEscaped(char* out, std::u16string_view text, bool& needsCheck) {
  const auto length = static_cast<int64_t>(text.size());
  return PutEscapedUnits(out, text.data(), length,
                         [&](char* at, int64_t& i) { return PutCharacter(at, text.data(), i, length, needsCheck); });
}

// Output bytes written through a cursor, in a buffer that is not cleared
// first (for a document of a megabyte, clearing costs about a sixth of
// printing it). Before each piece of output the writer makes room for the
// most bytes that piece can take; the buffer then grows by at least half.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::size_t capacity)
      : data_(new char[capacity]), cursor_(data_.get()), end_(data_.get() + capacity) {}

  // A cursor with room for size bytes; hand it back through Commit.
  char* Reserve(std::size_t size) {
    if (static_cast<std::size_t>(end_ - cursor_) < size) Grow(size);
    return cursor_;
  }
  void Commit(char* cursor) { cursor_ = cursor; }

  std::string_view View() const { return {data_.get(), static_cast<std::size_t>(cursor_ - data_.get())}; }

 private:
  [[gnu::noinline]] void Grow(std::size_t size) {
    const std::size_t used = View().size();
    const auto capacity = static_cast<std::size_t>(end_ - data_.get());
    const std::size_t grown = std::max(capacity + capacity / 2, used + size);
    std::unique_ptr<char[]> data(new char[grown]);
    std::memcpy(data.get(), data_.get(), used);
    data_ = std::move(data);
    cursor_ = data_.get() + used;
    end_ = data_.get() + grown;
  }

  std::unique_ptr<char[]> data_;
  char* cursor_;
  char* end_;
};

// Writes the document for a PropList, refusing texts the form cannot carry.
// The form is small and fixed, so it is printed here rather than through a
// document tree: only text needs escaping, attribute values are constants.
// The reader (and the fuzzer's round trip) hold the output to the parser's
// view of XML.
//
// Each pair is printed through one reservation of room for all of it (but a
// child list, which reserves for its own pairs).
class DocumentWriter {
 public:
  explicit DocumentWriter(const PropList& list) : out_(EstimateSize(list, 1)) {
    Put("<?xml version='1.0'?>\r\n<prop.map version='4'>");
    WriteList(list, 1);
    Put("\r\n</prop.map>\r\n");
  }

  std::string_view Document() const { return out_.View(); }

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

  // The most bytes a pair in a list of the given line depth takes, but for
  // a child list under it.
  static std::size_t PairRoom(const PropList::Entry& pair, int depth) {
    std::size_t texts = pair.first.size();
    if (const auto* text = std::get_if<UString>(&pair.second)) texts += text->size();
    if (const auto* text = std::get_if<UTF8String>(&pair.second)) texts += text->size();
    return kPairMarkup + 4 * (2 + static_cast<std::size_t>(depth) + 2) + kMaxEscapeSize * texts;
  }

  // level counts the lists from the top (1); a list of level n is indented
  // by 2n - 1 tabs, its pairs by one more and their key and value by two.
  void WriteList(const PropList& list, int level) {
    if (level > format::kMaxDepth) Fail("lists nested deeper than 256");
    const int depth = 2 * level - 1;
    char* out = out_.Reserve(kPairMarkup + static_cast<std::size_t>(depth));
    out = StartLine(out, depth);
    if (list.IsEmpty()) {
      out_.Commit(Put(out, "<prop.list/>"));
      return;
    }
    out_.Commit(Put(out, "<prop.list>"));
    for (const PropList::Entry& pair : list) WritePair(pair, level, depth);
    out = out_.Reserve(kPairMarkup + static_cast<std::size_t>(depth));
    out = StartLine(out, depth);
    out_.Commit(Put(out, "</prop.list>"));
  }

  void WritePair(const PropList::Entry& pair, int level, int depth) {
    const auto& [key, value] = pair;
    path_.push_back(&key);
    char* out = out_.Reserve(PairRoom(pair, depth));
    out = StartLine(out, depth + 1);
    out = Put(out, "<prop.pair>");
    out = StartLine(out, depth + 2);
    out = PutElement(out, "<key>", key, "</key>", "the key");
    if (const auto* child = std::get_if<ChildList>(&value)) {
      out_.Commit(out);
      WriteList(child->Get(), level + 1);
      out = out_.Reserve(kPairMarkup + static_cast<std::size_t>(depth));
    } else {
      out = StartLine(out, depth + 2);
      out = PutValue(out, value);
    }
    out = StartLine(out, depth + 1);
    out_.Commit(Put(out, "</prop.pair>"));
    path_.pop_back();
  }

  // A value other than a child list.
  char* PutValue(char* out, const PropList::Value& value) {
    switch (static_cast<ValueType>(value.index())) {
      case ValueType::kInt:
        out = Put(out, "<int type='signed' size='32'>");
        out = PutNumber(out, std::get<int>(value));
        return Put(out, "</int>");
      case ValueType::kUInt:
        out = Put(out, "<int type='unsigned' size='32'>");
        out = PutNumber(out, std::get<unsigned int>(value));
        return Put(out, "</int>");
      case ValueType::kDouble:
        out = Put(out, "<float>");
        out = PutNumber(out, std::get<double>(value));
        return Put(out, "</float>");
      case ValueType::kBool:
        return std::get<bool>(value) ? Put(out, "<true/>") : Put(out, "<false/>");
      case ValueType::kString:
        return PutElement(out, "<ustring>", std::get<UString>(value), "</ustring>", "the value");
      case ValueType::kUTF8String:
        return PutElement(out, "<string>", std::get<UTF8String>(value), "</string>", "the value");
      case ValueType::kPropList:
        break;
    }
    return out;
  }

  // An element of text, between the tags given as literals.
  template <std::size_t N, std::size_t M>
  char* PutElement(char* out, const char (&start)[N], std::string_view text, const char (&end)[M], const char* what) {
    bool needsCheck = false;
    out = PutEscaped(Put(out, start), text, needsCheck);
    if (needsCheck) FailOnFault(text, what);
    return Put(out, end);
  }

  template <std::size_t N, std::size_t M>
  char* PutElement(char* out, const char (&start)[N], const UString& text, const char (&end)[M], const char* what) {
    bool needsCheck = false;
    out = PutEscaped(Put(out, start), std::u16string_view(text), needsCheck);
    if (!out) Fail("the value holds an unpaired surrogate, which XML cannot carry");
    if (needsCheck) FailOnFault(utility::UTF16ToUTF8(text), what);
    return Put(out, end);
  }

  // Throws when text breaks the rule of what XML can carry.
  void FailOnFault(std::string_view text, const char* what) {
    if (const auto fault = xmltext::FindFault(text))
      Fail(std::string(what) + " holds " + fault->reason + " at byte " + std::to_string(fault->offset));
  }

  // A line end, then one tab per level.
  static char* StartLine(char* out, int depth) {
    const std::size_t size = 2 + static_cast<std::size_t>(depth);
    if (size <= kShortLine) {
      std::memcpy(out, kLineStarts.data(), kShortLine);
    } else {
      std::memcpy(out, kLineStarts.data(), size);
    }
    return out + size;
  }

  void Put(std::string_view bytes) {
    char* out = out_.Reserve(bytes.size());
    std::memcpy(out, bytes.data(), bytes.size());
    out_.Commit(out + bytes.size());
  }

  // A literal, copied without measuring it.
  template <std::size_t N>
  static char* Put(char* out, const char (&literal)[N]) {
    std::memcpy(out, literal, N - 1);
    return out + N - 1;
  }

  template <class Number>
  static char* PutNumber(char* out, Number number) {
    constexpr std::size_t kMaxNumberSize = 32;
    return std::to_chars(out, out + kMaxNumberSize, number).ptr;
  }

  [[noreturn]] void Fail(const std::string& reason) {
    std::string where;
    for (const std::string* key : path_) where += (where.empty() ? "\"" : "/\"") + *key + "\"";
    throw proplist_exception("cannot write property list: " + (where.empty() ? "" : "at key " + where + ", ") + reason);
  }

  std::vector<const std::string*> path_;
  OutputBuffer out_;
};

}  // namespace

std::string WritePropList(const PropList& list) { return std::string(DocumentWriter(list).Document()); }

void SavePropList(const filesupport::File& file, const PropList& list, bool syncToDisk) {
  filesupport::ReplaceFileContents(file, DocumentWriter(list).Document(), syncToDisk);
}

}  // namespace qelcore::proplist::utils
