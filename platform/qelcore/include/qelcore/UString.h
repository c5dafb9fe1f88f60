#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <qelcore/utility/SmallBlockAllocator.h>

namespace qelcore {

// UTF-16 text, the string type of nearly every interface of the core layer.
using UString = std::basic_string<char16_t, std::char_traits<char16_t>, utility::SmallBlockAllocatorT<char16_t>>;
// 8-bit text (UTF-8 unless a caller says otherwise) with the same storage.
using UTF8String = std::basic_string<char, std::char_traits<char>, utility::SmallBlockAllocatorT<char>>;

// Hash functors so that both string types can key unordered containers.
struct UStringHash {
  std::size_t operator()(const UString& text) const noexcept {
    return std::hash<std::u16string_view>{}(std::u16string_view(text));
  }
};
struct UTF8StringHash {
  std::size_t operator()(const UTF8String& text) const noexcept {
    return std::hash<std::string_view>{}(std::string_view(text));
  }
};

}  // namespace qelcore
