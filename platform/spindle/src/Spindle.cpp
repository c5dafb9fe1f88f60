#include <Spindle/Spindle.h>

#include <mutex>

#include <Spindle/MemoryBackEnd.h>
#include <Spindle/SpindleHost.h>

namespace SPN {
namespace {

std::mutex& BackEndMutex() {
  static std::mutex mutex;
  return mutex;
}

// The installed back end; empty until first use or after SetSpindle({}).
TRN::InterfaceRef<ISpindle>& InstalledBackEnd() {
  static TRN::InterfaceRef<ISpindle> backEnd;
  return backEnd;
}

}  // namespace

TRN::InterfaceRef<ISpindle> GetSpindle() {
  std::lock_guard lock(BackEndMutex());
  TRN::InterfaceRef<ISpindle>& backEnd = InstalledBackEnd();
  if (!backEnd) backEnd = TRN::InterfaceRef<ISpindle>(new MemoryBackEnd);
  return backEnd;
}

void SetSpindle(TRN::InterfaceRef<ISpindle> backEnd) {
  TRN::InterfaceRef<ISpindle> previous;
  {
    std::lock_guard lock(BackEndMutex());
    previous = std::move(InstalledBackEnd());
    InstalledBackEnd() = std::move(backEnd);
  }
  // `previous` is released here, outside the lock, in case its destructor
  // calls back into this layer.
}

}  // namespace SPN
