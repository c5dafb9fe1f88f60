#pragma once

#include <Spindle/Export.h>
#include <Spindle/IProjectPathTarget.h>
#include <Spindle/InterfaceID.h>
#include <TRN/InterfaceRef.h>
#include <TRN/RefCounted.h>

namespace SPN {

// The media back end of the process, the one object through which the
// application reaches the back end's services. Optional services are asked for
// by interface identifier; the project path target is always there.
// Implementations are safe to call from any thread.
class SPINDLE_API ISpindle : public TRN::IRefCounted {
 public:
  // On success stores in *result a pointer to the interface `iid` with one
  // reference added for the caller and returns a non-negative result; when the
  // back end does not implement it, sets *result to null and returns
  // kResultNoInterface. Use the QueryInterface template below instead.
  virtual Result QueryInterface(const InterfaceID& iid, void** result) = 0;

  // The receiver of the current project path; empty when the back end has none.
  virtual TRN::InterfaceRef<IProjectPathTarget> GetProjectPathTarget() = 0;

 protected:
  ~ISpindle() = default;
};

// The back end of the process: the one a host installed with SetSpindle, else
// a built-in back end that keeps its preferences in memory (MemoryBackEnd).
// Safe from any thread.
SPINDLE_API TRN::InterfaceRef<ISpindle> GetSpindle();

// The interface I (identified by I::kIID) of `backEnd`, or an empty reference
// when it does not implement it.
template <typename I>
TRN::InterfaceRef<I> QueryInterface(ISpindle& backEnd) {
  void* raw = nullptr;
  if (!Succeeded(backEnd.QueryInterface(I::kIID, &raw)) || raw == nullptr) return {};
  return TRN::InterfaceRef<I>::Adopt(static_cast<I*>(raw));
}

}  // namespace SPN
