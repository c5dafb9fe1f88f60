/*
 * Converts preference values to text and back, by ValueType. A change from the command line first
 * asks KeyType which type the key takes, then has ParseValue read the text as that type, and
 * FormatValue prints the result. Numbers go through from_chars and to_chars, so the locale plays
 * no part. Refused input comes back as an empty optional with a message in `error`, not as an
 * exception.
 */
#include "PrefValues.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <ozr/foundation/OZRPreferenceKeys.h>
#include <qelcore/utility/Unicode.h>

#include "../host/HostText.h"

namespace ozrin {
namespace {

using qelcore::proplist::PropList;
using qelcore::proplist::ValueType;

template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number number{};
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be consumed: "12" parses, but "12x" stops at the x and is refused. Empty
  // text, a leading space or a leading plus sign fails in from_chars itself, as does a number out
  // of range.
  if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

template <class Number>
std::string FormatNumber(Number number) {
  // For a double, to_chars writes the shortest text that reads back as the same value, 24
  // characters at most, so 64 always suffice.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, number);
  return std::string(text, result.ptr);
}

}  // namespace

std::string_view TypeName(ValueType type) {
  switch (type) {
    case ValueType::kInt:
      return "int";
    case ValueType::kUInt:
      return "uint";
    case ValueType::kDouble:
      return "double";
    case ValueType::kBool:
      return "bool";
    case ValueType::kString:
      return "string";
    case ValueType::kUTF8String:
      return "utf8";
    case ValueType::kPropList:
      return "list";
  }
  return "?";
}

std::string FormatValue(const PropList::Value& value) {
  struct Formatter {
    std::string operator()(int number) const { return FormatNumber(number); }
    std::string operator()(unsigned int number) const { return FormatNumber(number); }
    std::string operator()(double number) const { return FormatNumber(number); }
    // Without this overload a bool would promote to int and print as 1 or 0.
    std::string operator()(bool flag) const { return flag ? "true" : "false"; }
    std::string operator()(const qelcore::UString& text) const { return Utf8(text); }
    std::string operator()(const qelcore::UTF8String& text) const { return std::string(text.data(), text.size()); }
    std::string operator()(const qelcore::proplist::ChildList& list) const {
      return std::to_string(list.Get().Size()) + (list.Get().Size() == 1 ? " key" : " keys");
    }
  };
  return std::visit(Formatter{}, value);
}

std::optional<ValueType> KeyType(const PropList& group, const std::string& key) {
  // The type of a present value wins, so the two keys named below matter only while the group
  // lacks them.
  if (const auto present = group.TypeOf(key)) return present;
  if (key == OZR::foundation::kOutputFilePath) return ValueType::kString;
  if (key == OZR::foundation::kIncludeCaptionsOnImport) return ValueType::kBool;
  return std::nullopt;
}

std::optional<PropList::Value> ParseValue(ValueType type, std::string_view text, std::string& error) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  switch (type) {
    case ValueType::kBool:
      // The match is exact: "True" and "1" are refused.
      if (text == "true") return PropList::Value(true);
      if (text == "false") return PropList::Value(false);
      error = quoted + " is not a bool: write true or false";
      return std::nullopt;
    case ValueType::kInt:
      if (const auto number = ParseNumber<int>(text)) return PropList::Value(*number);
      error = quoted + " is not an int: write a whole number from " + std::to_string(std::numeric_limits<int>::min()) +
              " to " + std::to_string(std::numeric_limits<int>::max());
      return std::nullopt;
    case ValueType::kUInt:
      if (const auto number = ParseNumber<unsigned int>(text)) return PropList::Value(*number);
      error = quoted + " is not a uint: write a whole number from 0 to " +
              std::to_string(std::numeric_limits<unsigned int>::max());
      return std::nullopt;
    case ValueType::kDouble:
      // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
      if (const auto number = ParseNumber<double>(text); number && std::isfinite(*number))
        return PropList::Value(*number);
      error = quoted + " is not a double: write a finite number such as 2.5";
      return std::nullopt;
    case ValueType::kString:
    case ValueType::kUTF8String:
      try {
        // Both text types are converted, since kThrow makes the conversion the check for
        // well-formed input; by default it would put U+FFFD in place of bad bytes. For kUTF8String
        // the converted text is then dropped and the original bytes are kept.
        qelcore::UString utf16 = qelcore::utility::UTF8ToUTF16(text, qelcore::utility::IllFormed::kThrow);
        if (type == ValueType::kString) return PropList::Value(std::move(utf16));
        return PropList::Value(qelcore::UTF8String(text.begin(), text.end()));
      } catch (const qelcore::utility::EncodingError&) {
        error = "the value is not well-formed UTF-8 text";
        return std::nullopt;
      }
    case ValueType::kPropList:
      error = "the key holds a group of values, which cannot be set from the command line";
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace ozrin
