#include <Knobs/ParamValue.h>

#include <charconv>
#include <memory>

#include <qelcore/utility/Unicode.h>

namespace Knobs {

ParamValueBase::~ParamValueBase() = default;

ParamValue<int>::~ParamValue() = default;

std::int32_t ParamValue<int>::GetTypeCode() const { return kTypeCode; }

std::int32_t ParamValue<int>::SetFromInt32(std::int32_t value) { return value_ = value; }

std::int32_t ParamValue<int>::GetInt32() const { return value_; }

qelcore::UString ParamValue<int>::ToText() const {
  // Signed decimal without grouping or padding, as printf's "%i" writes it.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value_);
  return qelcore::utility::AsciiToUTF16(digits, static_cast<std::size_t>(result.ptr - digits));
}

ParamValueRef ParamValue<int>::Clone() const { return ParamValueRef(std::make_unique<ParamValue<int>>(value_)); }

}  // namespace Knobs
