#pragma once

#include <Spindle/Spindle.h>
#include <TRN/RefCounted.h>

namespace ozr::testing {

// A back end that implements no optional interface and has no project path
// target, as an older or reduced back end would be.
class BackEndWithoutPreferences final : public TRN::RefCountedImpl<SPN::ISpindle> {
 public:
  SPN::Result QueryInterface(const SPN::InterfaceID&, void** result) override {
    *result = nullptr;
    return SPN::kResultNoInterface;
  }
  TRN::InterfaceRef<SPN::IProjectPathTarget> GetProjectPathTarget() override { return {}; }
};

}  // namespace ozr::testing
