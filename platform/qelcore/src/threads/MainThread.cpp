#include <qelcore/threads/MainThread.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <boost/weak_ptr.hpp>

namespace qelcore::threads {
namespace {

struct MainThreadRegistry {
  std::atomic<std::thread::id> mainThread{};
  std::mutex mutex;
  boost::weak_ptr<AsyncEventLoopAdaptor> loop;  // guarded by mutex
};

// Never destroyed, so that code running at exit may still ask.
MainThreadRegistry& Registry() {
  static MainThreadRegistry* const registry = new MainThreadRegistry();
  return *registry;
}

}  // namespace

boost::shared_ptr<AsyncEventLoopAdaptor> RegisterCurrentThreadAsMainThread() {
  auto loop = boost::shared_ptr<AsyncEventLoopAdaptor>(new AsyncEventLoopAdaptor());
  MainThreadRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.loop = loop;
  registry.mainThread.store(std::this_thread::get_id(), std::memory_order_release);
  return loop;
}

bool CurrentThreadIsMainThread() noexcept {
  return Registry().mainThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

boost::shared_ptr<AsyncExecutor> GetMainThreadExecutor() {
  MainThreadRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.loop.lock();
}

}  // namespace qelcore::threads
