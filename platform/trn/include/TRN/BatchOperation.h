#pragma once

#include <TRN/Export.h>
#include <TRN/RefCounted.h>
#include <qelcore/utility/ImmutableString.h>

namespace TRN {

// A long-running operation that a progress display runs and can cancel. Held
// through InterfaceRef<IBatchOperation>. The operation reports on its message
// station, from whatever thread does the work: UpdateOperationProgressMessage,
// UpdateOperationSecondaryProgressMessage, UpdateOperationDescriptionMessage,
// and OperationCompleteMessage when it is done (TRN/OperationMessages.h).
class TRN_API IBatchOperation : public IRefCounted {
 public:
  // The station on which the operation broadcasts its messages; the same for
  // the operation's whole life.
  virtual qelcore::utility::ImmutableString GetMessageStation() = 0;
  // Begins the work, which then runs asynchronously (or synchronously on the
  // calling thread, delivering its messages from inside Start).
  virtual void Start() = 0;
  // Asks the operation to stop; it may still report before it does.
  virtual void Cancel() = 0;

 protected:
  ~IBatchOperation() = default;
};

}  // namespace TRN
