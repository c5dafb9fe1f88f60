#pragma once

#include <boost/shared_ptr.hpp>

#include <qelcore/Export.h>
#include <qelcore/threads/AsyncEventLoopAdaptor.h>
#include <qelcore/threads/AsyncExecutor.h>

namespace qelcore::threads {

// The main thread of the process: the one that runs the user interface and
// whose event loop other threads post work to.

// Makes the calling thread the main thread and returns a new event loop for
// it, replacing any earlier registration (from this or another thread). The
// caller owns the loop; the registry holds it only weakly, so the loop goes
// when its last owner releases it. The calling thread stays the main thread
// until another thread registers.
QELCORE_API boost::shared_ptr<AsyncEventLoopAdaptor> RegisterCurrentThreadAsMainThread();

// Whether the calling thread is the registered main thread; false on every
// thread before the first registration. Cheap; safe from any thread.
QELCORE_API bool CurrentThreadIsMainThread() noexcept;

// The loop of the latest registration while someone still owns it; empty
// otherwise. Safe from any thread.
QELCORE_API boost::shared_ptr<AsyncExecutor> GetMainThreadExecutor();

}  // namespace qelcore::threads
