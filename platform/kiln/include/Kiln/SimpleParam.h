#pragma once

#include <cstdint>

#include <TRN/InterfaceRef.h>
#include <TRN/RefCounted.h>

#include <Kiln/Export.h>
#include <Kiln/IParam.h>

namespace Kiln {

// A parameter holding a fixed 32-bit integer. Immutable, so any thread may
// use it; it lives as long as a reference to it does.
class KILN_API SimpleParam final : public TRN::RefCountedImpl<IParam> {
 public:
  static TRN::InterfaceRef<SimpleParam> Create(std::int32_t value);

  void GetValue(Knobs::ParamValueBase& value) override;

 private:
  explicit SimpleParam(std::int32_t value) noexcept : value_(value) {}
  ~SimpleParam() override;

  const std::int32_t value_;
};

}  // namespace Kiln
