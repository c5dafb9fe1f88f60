/*
 * Exercises the main-thread event loop: which thread counts as main, in what order posted tasks
 * run, when a run ends, and how the loop shares its waiting with an event source. The loop tests
 * register their own thread as main and drive the loop there with RunPending or RunUntil, while
 * other threads post, wake or add events. Tasks run on the testing thread, so what only they and
 * the test touch can be plain variables; flags that another thread sets directly are atomic.
 * Registration is state of the whole process, so each loop test makes a fresh one.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/Error.h>
#include <qelcore/threads/AsyncEventLoopAdaptor.h>
#include <qelcore/threads/EventSource.h>
#include <qelcore/threads/MainThread.h>
#include <qelcore/threads/ThreadID.h>

#include "ThreadState.h"

namespace {

using namespace std::chrono_literals;
using qelcore::threads::AsyncEventLoopAdaptor;
using qelcore::threads::CurrentThreadIsMainThread;
using qelcore::threads::GetCurrentThreadID;
using qelcore::threads::GetMainThreadExecutor;
using qelcore::threads::RegisterCurrentThreadAsMainThread;

// Upper limit in milliseconds for waits that are expected to succeed. It is generous so that a
// slow machine does not fail a test; a passing run ends as soon as its condition holds.
constexpr int kPatienceMs = 30000;

// The async policy forces a thread of its own; the default policy could run the function lazily
// inside get(), on the calling thread. get() also rethrows what the function threw, which the test
// of runs from another thread depends on.
template <typename Function>
auto OnOtherThread(Function function) {
  return std::async(std::launch::async, function).get();
}

TEST(ThreadIDTest, NamesTheKernelThreadAndDiffersBetweenThreads) {
  const std::uint32_t here = GetCurrentThreadID();
  const std::uint32_t there = OnOtherThread([] { return GetCurrentThreadID(); });
  EXPECT_NE(here, there);
  // Linux lists the threads of a process in this folder by their kernel ids, so a library's own
  // thread handle would not be found there.
  EXPECT_TRUE(std::filesystem::exists("/proc/self/task/" + std::to_string(here)));
  EXPECT_EQ(here, GetCurrentThreadID());
}

// Checked in a process of its own (this program started again for this test
// only), since other tests of this process register main threads.
TEST(MainThreadTest, NoMainThreadBeforeRegistration) {
  // A child that was only forked would inherit a registration made earlier in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool isMain = CurrentThreadIsMainThread();
        const bool hasExecutor = static_cast<bool>(GetMainThreadExecutor());
        std::fprintf(stderr, "main thread %d, executor %d\n", isMain, hasExecutor);
        std::exit(!isMain && !hasExecutor ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "main thread 0, executor 0");
}

TEST(MainThreadTest, RegistrationMakesTheCallerMainAndIsHeldWeakly) {
  auto loop = RegisterCurrentThreadAsMainThread();
  ASSERT_TRUE(loop);
  EXPECT_TRUE(CurrentThreadIsMainThread());
  EXPECT_FALSE(OnOtherThread([] { return CurrentThreadIsMainThread(); }));
  EXPECT_EQ(GetMainThreadExecutor().get(), loop.get());

  // The executor lookup does not keep the loop alive: once the last owner lets go it returns an
  // empty pointer. The thread's role as main thread does not depend on the loop and stays.
  loop.reset();
  EXPECT_FALSE(GetMainThreadExecutor());
  EXPECT_TRUE(CurrentThreadIsMainThread());
}

TEST(MainThreadTest, ALaterRegistrationReplacesTheEarlierOne) {
  auto first = RegisterCurrentThreadAsMainThread();
  auto again = RegisterCurrentThreadAsMainThread();
  EXPECT_NE(first.get(), again.get());
  EXPECT_EQ(GetMainThreadExecutor().get(), again.get());

  // The second thread has to stay alive during the checks: registered tells that it has taken
  // over, finished lets it go. Its wait has a limit, so the join of the jthread still comes to an
  // end if the assertion below returns early and finished is never set.
  std::promise<void> registered;
  std::promise<void> finished;
  boost::shared_ptr<AsyncEventLoopAdaptor> elsewhere;
  std::jthread other([&] {
    elsewhere = RegisterCurrentThreadAsMainThread();
    registered.set_value();
    finished.get_future().wait_for(std::chrono::milliseconds(kPatienceMs));
  });
  // Waiting for the promise also orders the write of elsewhere before the read below, so the
  // pointer needs no lock.
  ASSERT_EQ(registered.get_future().wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready);
  EXPECT_FALSE(CurrentThreadIsMainThread());
  EXPECT_EQ(GetMainThreadExecutor().get(), elsewhere.get());

  // The replaced loop still serves its own thread.
  bool ran = false;
  first->Post([&] { ran = true; });
  first->RunPending();
  EXPECT_TRUE(ran);
  finished.set_value();
}

TEST(AsyncEventLoopAdaptorTest, PostsFromSeveralThreadsRunInOrderOnTheMainThread) {
  constexpr int kThreads = 4;
  constexpr int kTasks = 500;
  auto loop = RegisterCurrentThreadAsMainThread();
  // One list for each poster, because the order is checked only among the tasks of one thread;
  // those of different posters may interleave.
  std::vector<std::vector<int>> seen(kThreads);
  int ran = 0;
  bool offMainThread = false;
  {
    // The posters are joined at the end of this block, also when the assertion returns early, and
    // so before the loop and the lists they refer to are destroyed.
    std::vector<std::jthread> posters;
    for (int t = 0; t < kThreads; ++t) {
      posters.emplace_back([&, t] {
        for (int i = 0; i < kTasks; ++i) {
          loop->Post([&, t, i] {
            offMainThread |= !CurrentThreadIsMainThread();
            seen[t].push_back(i);
            ++ran;
          });
        }
      });
    }
    // All 4 * 500 = 2000 tasks must run. The condition reads ran without a lock since it is
    // checked on the thread that runs the tasks.
    ASSERT_TRUE(loop->RunUntil([&] { return ran == kThreads * kTasks; }, kPatienceMs));
  }
  EXPECT_FALSE(offMainThread);
  std::vector<int> inOrder(kTasks);
  for (int i = 0; i < kTasks; ++i) inOrder[i] = i;
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], inOrder) << "poster " << t;
}

TEST(AsyncEventLoopAdaptorTest, RunPendingRunsOnlyWhatWasQueuedWhenItBegan) {
  auto loop = RegisterCurrentThreadAsMainThread();
  std::string log;
  loop->Post([&] { log += 'A'; });
  // B posts C while the first run is under way. That run is limited to the tasks queued at its
  // start, here A, B and the null one, so C waits for the second. Without the limit, a task that
  // posts itself again would keep RunPending from returning.
  loop->Post([&] {
    log += 'B';
    loop->Post([&] { log += 'C'; });
  });
  loop->Post(nullptr);  // ignored, not run
  loop->RunPending();
  EXPECT_EQ(log, "AB");
  loop->RunPending();
  EXPECT_EQ(log, "ABC");
  loop->RunPending();
  EXPECT_EQ(log, "ABC");
}

// The nested run has to take up the queue where the outer one stopped: with A still on the stack,
// B and then C must run, and D must follow them. A loop that moved its batch into a local list
// would hide B and C from the nested run, which would then wait in vain.
TEST(AsyncEventLoopAdaptorTest, NestedRunContinuesInPostingOrder) {
  auto loop = RegisterCurrentThreadAsMainThread();
  std::string log;
  loop->Post([&] {
    log += 'A';
    // A modal loop inside a task: runs until C has run.
    EXPECT_TRUE(loop->RunUntil([&] { return log.find('C') != std::string::npos; }, kPatienceMs));
  });
  loop->Post([&] { log += 'B'; });
  loop->Post([&] { log += 'C'; });
  loop->Post([&] { log += 'D'; });
  ASSERT_TRUE(loop->RunUntil([&] { return log.size() == 4; }, kPatienceMs));
  EXPECT_EQ(log, "ABCD");
}

TEST(AsyncEventLoopAdaptorTest, RunUntilEndsWhenATaskFromAnotherThreadMeetsTheCondition) {
  auto loop = RegisterCurrentThreadAsMainThread();
  bool done = false;
  // Posted from this thread but run on the main one, so done can stay a plain bool. The post may
  // come before or after the loop begins to wait, and both must end the run.
  std::jthread poster([&] { loop->Post([&] { done = true; }); });
  EXPECT_TRUE(loop->RunUntil([&] { return done; }, kPatienceMs));
}

TEST(AsyncEventLoopAdaptorTest, WakeMakesAWaitingRunUntilCheckAgain) {
  auto loop = RegisterCurrentThreadAsMainThread();
  const std::uint32_t mainThread = GetCurrentThreadID();
  std::atomic<bool> done{false};
  std::atomic<bool> sawMainThreadWait{false};
  std::jthread other([&] {
    // Sleeping is taken as the sign that the run already waits. The flag is changed only then and
    // no task is posted, so it is left to Wake to make the loop look again.
    sawMainThreadWait = ozr::testing::WaitUntilThreadSleeps(mainThread);
    done = true;
    loop->Wake();
  });
  EXPECT_TRUE(loop->RunUntil([&] { return done.load(); }, kPatienceMs));
  other.join();
  EXPECT_TRUE(sawMainThreadWait);
}

TEST(AsyncEventLoopAdaptorTest, WakeBeforeTheWaitIsNotLost) {
  auto loop = RegisterCurrentThreadAsMainThread();
  int checks = 0;
  loop->Wake();
  // The first check counts 1 and fails. The Wake from before the run must then bring about a
  // second check, which counts 2; no task is posted that could do it instead.
  EXPECT_TRUE(loop->RunUntil([&] { return ++checks == 2; }, kPatienceMs));
}

TEST(AsyncEventLoopAdaptorTest, RunUntilTimesOut) {
  auto loop = RegisterCurrentThreadAsMainThread();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(loop->RunUntil([] { return false; }, 30));
  // Only the lower bound is checked, since a busy machine may well return late.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

  bool done = false;
  loop->Post([&] { done = true; });
  // With a time-out of 0 the run still works off what is already queued and sees its effect on the
  // condition, so it can serve as a poll.
  EXPECT_TRUE(loop->RunUntil([&] { return done; }, 0));
}

TEST(AsyncEventLoopAdaptorTest, RunningFromAnotherThreadThrows) {
  auto loop = RegisterCurrentThreadAsMainThread();
  bool ran = false;
  loop->Post([&] { ran = true; });
  // Both ways to run refuse a foreign thread, RunUntil even with a condition that already holds.
  // The refusal must leave the queue as it was: the task runs later, when this thread asks.
  EXPECT_THROW(OnOtherThread([&] { loop->RunPending(); }), qelcore::Error);
  EXPECT_THROW(OnOtherThread([&] { loop->RunUntil([] { return true; }, 0); }), qelcore::Error);
  EXPECT_FALSE(ran);
  loop->RunPending();
  EXPECT_TRUE(ran);
}

TEST(AsyncEventLoopAdaptorTest, ThrowingTaskIsRemovedAndItsExceptionLeavesTheRun) {
  auto loop = RegisterCurrentThreadAsMainThread();
  std::string log;
  loop->Post([&] { log += 'A'; });
  loop->Post([] { throw std::runtime_error("task failed"); });
  loop->Post([&] { log += 'C'; });
  // The exception ends the run at the second task, so C stays queued. The throwing task must have
  // left the queue by then, or the next run would throw again and not reach C.
  EXPECT_THROW(loop->RunPending(), std::runtime_error);
  EXPECT_EQ(log, "A");
  loop->RunPending();
  EXPECT_EQ(log, "AC");

  loop->Post([] { throw std::runtime_error("task failed"); });
  EXPECT_THROW(loop->RunUntil([] { return false; }, kPatienceMs), std::runtime_error);
  // Returns false instead of throwing, which shows that the failed task is gone here too.
  EXPECT_FALSE(loop->RunUntil([] { return false; }, 0));
}

TEST(AsyncEventLoopAdaptorTest, DestructionDropsQueuedTasksUnrun) {
  auto loop = RegisterCurrentThreadAsMainThread();
  bool ran = false;
  // Shows when the queued task is destroyed: after the local pointer is reset, the task holds the
  // last reference, so watch expires only when the loop lets go of the task.
  auto captured = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = captured;
  loop->Post([&ran, captured] { ran = true; });
  captured.reset();
  EXPECT_FALSE(watch.expired());
  loop.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(ran);
}

// An event source of its own: events added from any thread, dispatched by
// Serve; it records how often the loop blocked in it.
class QueueSource : public qelcore::threads::EventSource {
 public:
  // Notifies after the lock is released, so that the woken thread does not run straight into a
  // mutex still held.
  void Add(std::function<void()> event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(event));
    }
    changed_.notify_all();
  }
  // Waits only if there is nothing to do yet: not at all for a time-out of 0, without limit for a
  // negative one. It then takes the whole queue and runs it without the lock, so an event may call
  // Add or Interrupt without a deadlock; what it adds is left for the next call.
  void Serve(int timeoutMs) override {
    std::deque<std::function<void()>> ready;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const auto news = [this] { return !events_.empty() || interrupted_; };
      if (timeoutMs != 0 && !news()) {
        ++blockingServes_;
        if (timeoutMs < 0)
          changed_.wait(lock, news);
        else
          changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), news);
      }
      // Cleared under the lock, so that one interrupt does not cut short the waits of later calls
      // as well.
      interrupted_ = false;
      ready.swap(events_);
    }
    for (auto& event : ready) event();
  }
  // The flag keeps an interrupt that arrives while nobody waits; a notification alone would be
  // lost, and the next Serve would block.
  void Interrupt() noexcept override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      interrupted_ = true;
    }
    changed_.notify_all();
  }
  int BlockingServes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blockingServes_;
  }

 private:
  // Guards events_, interrupted_ and blockingServes_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> events_;
  bool interrupted_ = false;
  int blockingServes_ = 0;
};

TEST(AsyncEventLoopAdaptorTest, AnEventSourceIsServedAndPostsInterruptItsWait) {
  auto loop = RegisterCurrentThreadAsMainThread();
  QueueSource source;
  loop->SetEventSource(&source);
  const std::uint32_t mainThread = GetCurrentThreadID();

  // Work of either kind, from another thread, reaches a loop that waits in the source.
  std::atomic<bool> sourceEventRan{false};
  std::jthread fromSource([&] {
    ozr::testing::WaitUntilThreadSleeps(mainThread);
    source.Add([&] { sourceEventRan = true; });
  });
  EXPECT_TRUE(loop->RunUntil([&] { return sourceEventRan.load(); }, kPatienceMs));
  fromSource.join();

  std::string log;
  std::jthread poster([&] {
    // With the source set, the loop sleeps in Serve, so a post has to end that wait before its
    // task can run.
    ozr::testing::WaitUntilThreadSleeps(mainThread);
    loop->Post([&] { log += 'A'; });
    loop->Post([&] { log += 'B'; });
  });
  EXPECT_TRUE(loop->RunUntil([&] { return log.size() == 2; }, kPatienceMs));
  poster.join();
  EXPECT_EQ(log, "AB");
  // At least one blocking wait for the source's event and one for the posts.
  EXPECT_GE(source.BlockingServes(), 2);

  std::atomic<bool> woken{false};
  std::jthread waker([&] {
    ozr::testing::WaitUntilThreadSleeps(mainThread);
    woken = true;
    loop->Wake();
  });
  EXPECT_TRUE(loop->RunUntil([&] { return woken.load(); }, kPatienceMs));
  waker.join();

  const auto start = std::chrono::steady_clock::now();
  // The limit has to hold for waits inside the source as well.
  EXPECT_FALSE(loop->RunUntil([] { return false; }, 30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

  // Without the source the loop waits on its own queue again.
  loop->SetEventSource(nullptr);
  const int servesBefore = source.BlockingServes();
  bool done = false;
  std::jthread last([&] { loop->Post([&] { done = true; }); });
  EXPECT_TRUE(loop->RunUntil([&] { return done; }, kPatienceMs));
  EXPECT_EQ(source.BlockingServes(), servesBefore);
}

TEST(AsyncEventLoopAdaptorTest, AStreamOfTasksDoesNotStarveTheEventSource) {
  auto loop = RegisterCurrentThreadAsMainThread();
  QueueSource source;
  loop->SetEventSource(&source);
  bool sourceEventRan = false;
  // Posts itself again whenever it runs, so the loop's own queue does not run dry. The run below
  // can end only if the source is served in between.
  std::function<void()> again = [&] { loop->Post(again); };
  loop->Post(again);
  source.Add([&] { sourceEventRan = true; });
  EXPECT_TRUE(loop->RunUntil([&] { return sourceEventRan; }, kPatienceMs));

  bool pendingSourceEvent = false;
  source.Add([&] { pendingSourceEvent = true; });
  loop->RunPending();
  EXPECT_TRUE(pendingSourceEvent);
  // The source is declared after the loop and so is destroyed before it; without this call the
  // loop would be left with a dangling pointer.
  loop->SetEventSource(nullptr);
}

}  // namespace
