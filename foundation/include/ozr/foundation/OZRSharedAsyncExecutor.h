#pragma once

#include <boost/shared_ptr.hpp>

#include <ozr/foundation/OZRFoundationExport.h>
#include <qelcore/threads/AsyncExecutor.h>

namespace OZR::foundation {

// The one asynchronous executor of the process: the event loop of the main
// thread, through which components post work to it. The first GetInstance
// (normally from the library's first Initialize) registers the calling thread
// as the core layer's main thread and keeps the loop; Terminate (from the last
// Terminate of the library) drops the process-wide reference, and the loop
// goes when the last copy handed out is released.
//
// There is no lock: creation and Terminate belong to the main thread, under
// the library's lifecycle mutex. The executors handed out may be posted to
// from any thread.
class OZR_FOUNDATION_API OZRSharedAsyncExecutor {
 public:
  OZRSharedAsyncExecutor() = delete;

  // A new reference to the executor, created first when there is none.
  static boost::shared_ptr<qelcore::threads::AsyncExecutor> GetInstance();
  // Makes sure the executor exists.
  static void Initialize();
  // Empties the process-wide reference, then releases it.
  static void Terminate();
};

}  // namespace OZR::foundation
