/*
 * Keeps the executor in one function-local static reference, which GetInstance fills when it is
 * empty; after Terminate, the next call registers its own calling thread anew.
 */
#include <ozr/foundation/OZRSharedAsyncExecutor.h>

#include <qelcore/threads/MainThread.h>

namespace OZR::foundation {
namespace {

boost::shared_ptr<qelcore::threads::AsyncExecutor>& SharedExecutor() {
  static boost::shared_ptr<qelcore::threads::AsyncExecutor> executor;
  return executor;
}

}  // namespace

boost::shared_ptr<qelcore::threads::AsyncExecutor> OZRSharedAsyncExecutor::GetInstance() {
  boost::shared_ptr<qelcore::threads::AsyncExecutor>& executor = SharedExecutor();
  if (!executor) executor = qelcore::threads::RegisterCurrentThreadAsMainThread();
  return executor;
}

void OZRSharedAsyncExecutor::Initialize() { GetInstance(); }

void OZRSharedAsyncExecutor::Terminate() {
  boost::shared_ptr<qelcore::threads::AsyncExecutor> released;
  // The swap empties the shared reference before `released` lets go, so code run by the loop's
  // destruction finds none.
  released.swap(SharedExecutor());
}

}  // namespace OZR::foundation
