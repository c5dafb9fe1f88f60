#include <qelcore/threads/MainThread.h>

#include <atomic>
#include <thread>

#include <boost/weak_ptr.hpp>

#include <qelcore/threads/Mutex.h>
#include <qelcore/utility/NeverDestroyed.h>

namespace qelcore::threads {
namespace {

struct MainThreadRegistry {
  std::atomic<std::thread::id> mainThread{};
  Mutex mutex;
  boost::weak_ptr<AsyncEventLoopAdaptor> loop QEL_GUARDED_BY(mutex);
};

// Not a ServiceSlot: the registration is the main thread's identity together
// with a weak link to a loop that the registering caller owns, changed as one
// under one lock; a slot holds its service strongly and makes a default.
// Never destroyed, so that code running at exit may still ask.
MainThreadRegistry& Registry() {
  static utility::NeverDestroyed<MainThreadRegistry> registry;
  return *registry;
}

}  // namespace

boost::shared_ptr<AsyncEventLoopAdaptor> RegisterCurrentThreadAsMainThread() {
  auto loop = boost::shared_ptr<AsyncEventLoopAdaptor>(new AsyncEventLoopAdaptor());
  MainThreadRegistry& registry = Registry();
  MutexLock lock(registry.mutex);
  registry.loop = loop;
  registry.mainThread.store(std::this_thread::get_id(), std::memory_order_release);
  return loop;
}

bool CurrentThreadIsMainThread() noexcept {
  return Registry().mainThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

boost::shared_ptr<AsyncExecutor> GetMainThreadExecutor() {
  MainThreadRegistry& registry = Registry();
  MutexLock lock(registry.mutex);
  return registry.loop.lock();
}

}  // namespace qelcore::threads
