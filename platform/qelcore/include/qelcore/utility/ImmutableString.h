#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include <qelcore/Export.h>

namespace qelcore::utility {

// An interned, immutable 8-bit name (a message station, a resource or a
// category). CreateStatic returns the one instance of a text: equal texts give
// the same object, so copies are a pointer and comparison is pointer equality.
// Interned texts live until the process ends. Safe from any thread.
class QELCORE_API ImmutableString {
 public:
  // The empty name.
  ImmutableString() noexcept;

  static ImmutableString CreateStatic(std::string_view text);

  std::string_view View() const noexcept { return *text_; }
  const char* c_str() const noexcept { return text_->data(); }
  bool IsEmpty() const noexcept { return text_->empty(); }

  friend bool operator==(ImmutableString a, ImmutableString b) noexcept { return a.text_ == b.text_; }
  friend bool operator!=(ImmutableString a, ImmutableString b) noexcept { return a.text_ != b.text_; }
  // Orders by identity, which is stable for the life of the process (not by text).
  friend bool operator<(ImmutableString a, ImmutableString b) noexcept { return std::less<>{}(a.text_, b.text_); }

  std::size_t Hash() const noexcept { return std::hash<const void*>{}(text_); }

 private:
  explicit ImmutableString(const std::string_view* text) noexcept : text_(text) {}
  const std::string_view* text_;
};

}  // namespace qelcore::utility

template <>
struct std::hash<qelcore::utility::ImmutableString> {
  std::size_t operator()(qelcore::utility::ImmutableString name) const noexcept { return name.Hash(); }
};
