#pragma once

#include <cstdint>

#include <qelcore/UString.h>

#include <Kiln/Export.h>
#include <Knobs/ParamValueBase.h>
#include <Knobs/ParamValueRef.h>

namespace Knobs {

// Typed value holders; only the integer holder exists.
template <class T>
class ParamValue;

// Holds one signed 32-bit value, 0 unless given. Type code 5; the text form is
// the value in plain decimal ("-12", "42").
template <>
class KILN_API ParamValue<int> final : public ParamValueBase {
 public:
  static constexpr std::int32_t kTypeCode = 5;

  explicit ParamValue(std::int32_t value = 0) noexcept : value_(value) {}
  ParamValue(const ParamValue&) = default;
  ParamValue& operator=(const ParamValue&) = default;
  ~ParamValue() override;

  std::int32_t GetTypeCode() const override;
  std::int32_t SetFromInt32(std::int32_t value) override;
  std::int32_t GetInt32() const override;
  qelcore::UString ToText() const override;
  ParamValueRef Clone() const override;

 private:
  std::int32_t value_;
};

}  // namespace Knobs
