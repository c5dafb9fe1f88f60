#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>

#include <qelcore/Export.h>
#include <qelcore/threads/AsyncExecutor.h>
#include <qelcore/threads/EventSource.h>
#include <qelcore/threads/Mutex.h>

namespace qelcore::threads {

// The event loop of one thread (the main thread, when it comes from
// RegisterCurrentThreadAsMainThread) seen as an AsyncExecutor: any thread
// posts work, and the loop's thread runs it, in posting order, whenever it
// calls RunPending or RunUntil. The loop is bound to the thread that
// constructs it; RunPending and RunUntil called from any other thread throw
// qelcore::Error.
//
// A task runs with no lock held, so it may post more work, and may run the
// loop again (a modal loop inside a task); nested runs continue with the next
// queued task, so the order stays that of posting. A task that throws is
// removed from the queue first, and its exception leaves RunPending or
// RunUntil; the remaining tasks stay queued. Tasks still queued when the
// adaptor is destroyed are dropped without running.
//
// Given an EventSource, the loop serves it too: RunUntil dispatches its ready
// events after each task and RunPending once at its end, and RunUntil waits in
// the source
// instead of on its own queue (Post and Wake interrupt that wait), so one
// thread serves both without a thread of its own for either.
class QELCORE_API AsyncEventLoopAdaptor : public AsyncExecutor {
 public:
  // Binds the loop to the calling thread.
  AsyncEventLoopAdaptor();
  ~AsyncEventLoopAdaptor() override;

  // Queues a task; safe from any thread. An empty function is ignored.
  void Post(std::function<void()> task) override;

  // Runs the tasks that were queued when the call began (not those that they
  // post), then returns.
  void RunPending();

  // Runs posted tasks as they arrive until done() holds; done() is checked
  // before any waiting and after each task. Returns true when done() holds,
  // false when timeoutMs milliseconds pass first (a negative time-out waits
  // without limit). Conditions that another thread changes need a Wake.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = -1);

  // Makes a RunUntil that is waiting for work check its condition again; safe
  // from any thread. A Wake that comes while no RunUntil waits is kept for
  // the next wait.
  void Wake();

  // Serves source as well from now on (loop thread); null serves none. The
  // source must outlive its use: until it is replaced, or the adaptor goes.
  void SetEventSource(EventSource* source);

 private:
  struct QueuedTask {
    std::uint64_t sequence;
    std::function<void()> run;
  };

  void CheckLoopThread() const;
  // The event source, read by the loop thread, which is the only one that
  // sets it, so it needs no lock.
  EventSource* LoopEventSource() const QEL_NO_THREAD_SAFETY_ANALYSIS { return eventSource_; }
  // Takes the front task when it was posted before `limit`; false if none.
  bool TakeTask(std::uint64_t limit, std::function<void()>& task);
  // Blocks until a task is queued, Wake is called or deadline passes (when
  // limited); false on the time-out.
  bool WaitForNews(bool limited, std::chrono::steady_clock::time_point deadline);

  const std::thread::id loopThread_;
  Mutex mutex_;
  std::condition_variable changed_;
  std::deque<QueuedTask> queue_ QEL_GUARDED_BY(mutex_);
  std::uint64_t nextSequence_ QEL_GUARDED_BY(mutex_) = 0;
  bool wakeRequested_ QEL_GUARDED_BY(mutex_) = false;
  // Set on the loop thread under mutex_; read under mutex_ elsewhere, and
  // through LoopEventSource on the loop thread.
  EventSource* eventSource_ QEL_GUARDED_BY(mutex_) = nullptr;
};

}  // namespace qelcore::threads
