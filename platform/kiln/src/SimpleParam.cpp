#include <Kiln/SimpleParam.h>

#include <Knobs/ParamValueBase.h>

namespace Kiln {

TRN::InterfaceRef<SimpleParam> SimpleParam::Create(std::int32_t value) {
  return TRN::InterfaceRef<SimpleParam>(new SimpleParam(value));
}

SimpleParam::~SimpleParam() = default;

void SimpleParam::GetValue(Knobs::ParamValueBase& value) { value.SetFromInt32(value_); }

}  // namespace Kiln
