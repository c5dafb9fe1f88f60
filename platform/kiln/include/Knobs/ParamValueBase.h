#pragma once

#include <cstdint>

#include <qelcore/UString.h>

#include <Kiln/Export.h>
#include <Knobs/ParamValueRef.h>

namespace Knobs {

// A holder that a parameter writes its value into (Kiln::IParam::GetValue).
// The order of the virtual operations is part of the encoder host's interface:
// destructor, type code, set, get, text form, clone. The holder speaks 32-bit
// integers, the form in which parameters hand over their values; each concrete
// holder says what it keeps. Not synchronised: one thread at a time.
class KILN_API ParamValueBase {
 public:
  virtual ~ParamValueBase() = 0;
  // Identifies the concrete holder type.
  virtual std::int32_t GetTypeCode() const = 0;
  // Stores `value` and returns it.
  virtual std::int32_t SetFromInt32(std::int32_t value) = 0;
  virtual std::int32_t GetInt32() const = 0;
  // The value as the user interface writes it.
  virtual qelcore::UString ToText() const = 0;
  // A new holder of the same type and value.
  virtual ParamValueRef Clone() const = 0;

 protected:
  ParamValueBase() = default;
  ParamValueBase(const ParamValueBase&) = default;
  ParamValueBase& operator=(const ParamValueBase&) = default;
};

}  // namespace Knobs
