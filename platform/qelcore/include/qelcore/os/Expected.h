#pragma once

#include <cassert>
#include <optional>
#include <system_error>
#include <utility>

namespace qelcore::os {

// What an operation of the seam that gives a value returns: the value, or the
// reason it could not be had (never both, never neither). Operations that give
// no value return a plain std::error_code instead. Testing the object tells
// which it holds; the value may be read only when it holds one. Not
// thread-safe beyond what T is.
template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}  // NOLINT: a value converts
  // `error` must be set: an empty code would say that nothing failed.
  Expected(std::error_code error) : error_(error) { assert(error_); }   // NOLINT: so does a failure
  Expected(std::errc error) : Expected(std::make_error_code(error)) {}  // NOLINT

  bool has_value() const noexcept { return value_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }
  // The reason, or an empty code when there is a value.
  const std::error_code& error() const noexcept { return error_; }

  T& operator*() & noexcept { return *value_; }
  const T& operator*() const& noexcept { return *value_; }
  T&& operator*() && noexcept { return std::move(*value_); }
  T* operator->() noexcept { return &*value_; }
  const T* operator->() const noexcept { return &*value_; }
  // The value, or `otherwise` when there is none.
  T value_or(T otherwise) const& { return value_ ? *value_ : std::move(otherwise); }
  T value_or(T otherwise) && { return value_ ? std::move(*value_) : std::move(otherwise); }

 private:
  std::optional<T> value_;
  std::error_code error_;
};

}  // namespace qelcore::os
