/*
 * Gives FileError codes their own error category and ties them to general conditions, so callers
 * can compare them with std::errc values.
 */
#include <qelcore/os/FileError.h>

#include <string>

namespace qelcore::os {
namespace {

class FileErrorCategoryImpl final : public std::error_category {
 public:
  const char* name() const noexcept override { return "qelcore.os"; }

  std::error_condition default_error_condition(int value) const noexcept override {
    switch (static_cast<FileError>(value)) {
      case FileError::kNotRegularFile:
        return std::errc::invalid_argument;
    }
    // An unmapped value stays in this category. message() tests for that, as asking such a
    // condition for its text would call message() again without end.
    return {value, *this};
  }

  // The general case's text, as the system gives it.
  std::string message(int value) const override {
    const std::error_condition general = default_error_condition(value);
    return general.category() == *this ? "unknown file error" : general.message();
  }
};

}  // namespace

const std::error_category& FileErrorCategory() noexcept {
  static const FileErrorCategoryImpl category;
  return category;
}

}  // namespace qelcore::os
