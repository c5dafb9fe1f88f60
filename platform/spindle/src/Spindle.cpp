#include <Spindle/Spindle.h>

#include <qelcore/utility/ServiceSlot.h>

#include <Spindle/MemoryBackEnd.h>
#include <Spindle/SpindleHost.h>

namespace SPN {
namespace {

// The installed back end; a MemoryBackEnd is made on first use and after
// SetSpindle({}).
qelcore::utility::ServiceSlot<ISpindle, TRN::InterfaceRef>& BackEndSlot() {
  static qelcore::utility::ServiceSlot<ISpindle, TRN::InterfaceRef> slot(
      [] { return TRN::InterfaceRef<ISpindle>(new MemoryBackEnd); });
  return slot;
}

}  // namespace

TRN::InterfaceRef<ISpindle> GetSpindle() { return BackEndSlot().Get(); }

void SetSpindle(TRN::InterfaceRef<ISpindle> backEnd) { BackEndSlot().Set(std::move(backEnd)); }

}  // namespace SPN
