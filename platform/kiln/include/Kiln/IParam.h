#pragma once

#include <TRN/RefCounted.h>

#include <Kiln/Export.h>

namespace Knobs {
class ParamValueBase;
}

namespace Kiln {

// One parameter of a preset, reached through TRN::InterfaceRef. The slot order
// (AddRef, Release, GetValue) is part of the encoder host's interface.
class KILN_API IParam : public TRN::IRefCounted {
 public:
  // Stores the parameter's current value in `value` (through its setter).
  virtual void GetValue(Knobs::ParamValueBase& value) = 0;

 protected:
  ~IParam() = default;
};

}  // namespace Kiln
