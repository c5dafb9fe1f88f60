#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/thread/locks.hpp>

#include <qelcore/threads/RecursiveMutex.h>
#include <qelcore/threads/RecursiveMutexCondition.h>

namespace {

using qelcore::threads::RecursiveMutex;
using qelcore::threads::RecursiveMutexCondition;

// Whether another thread could take the mutex right now (it lets go at once).
bool OtherThreadCanLock(RecursiveMutex& mutex) {
  return std::async(std::launch::async,
                    [&] {
                      const bool locked = mutex.TryLock("other");
                      if (locked) mutex.Unlock();
                      return locked;
                    })
      .get();
}

TEST(RecursiveMutexTest, HolderLocksAgainAndOthersWaitForTheLastUnlock) {
  RecursiveMutex mutex;
  EXPECT_EQ(mutex.HolderLabel(), nullptr);
  mutex.Lock("outer");
  mutex.Lock("inner");
  EXPECT_TRUE(mutex.TryLock());
  EXPECT_STREQ(mutex.HolderLabel(), "outer");
  EXPECT_FALSE(OtherThreadCanLock(mutex));

  mutex.Unlock();
  mutex.Unlock();
  EXPECT_FALSE(OtherThreadCanLock(mutex));
  EXPECT_STREQ(mutex.HolderLabel(), "outer");

  mutex.Unlock();
  EXPECT_EQ(mutex.HolderLabel(), nullptr);
  EXPECT_TRUE(OtherThreadCanLock(mutex));
}

// Threads update plain data under every way of taking the lock; a lapse in
// exclusion shows as a lost update, a second thread inside, or a data race
// under ThreadSanitizer.
TEST(RecursiveMutexTest, ExcludesOtherThreadsWithEveryLockingStyle) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  RecursiveMutex mutex;
  long counter = 0;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};

  const auto critical = [&] {
    if (inside.fetch_add(1) != 0) overlapped = true;
    ++counter;
    inside.fetch_sub(1);
  };
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
          switch (i % 3) {
            case 0: {
              mutex.Lock("plain");
              critical();
              mutex.Unlock();
              break;
            }
            case 1: {
              std::lock_guard<RecursiveMutex> outer(mutex);
              boost::unique_lock<RecursiveMutex> nested(mutex);
              critical();
              break;
            }
            default: {
              std::unique_lock<RecursiveMutex> lock(mutex, std::try_to_lock);
              if (!lock.owns_lock()) lock.lock();
              critical();
            }
          }
        }
      });
    }
  }
  EXPECT_EQ(counter, long{kThreads} * kRounds);
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(mutex.HolderLabel(), nullptr);
}

// A waiter lets the mutex go while it waits, so the workers it waits for can
// take it, and holds it again, under its own label, once they are done.
TEST(RecursiveMutexConditionTest, WaiterReleasesTheMutexUntilTheWorkersAreDone) {
  RecursiveMutex mutex;
  RecursiveMutexCondition workerLeft;
  constexpr int kWorkers = 3;
  int workersInside = kWorkers;  // guarded by mutex
  mutex.Lock("waiter");
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([&] {
      std::lock_guard lock(mutex);
      --workersInside;
      workerLeft.NotifyAll();
    });
  }
  workerLeft.Wait(mutex, [&] { return workersInside == 0; });
  EXPECT_EQ(workersInside, 0);
  EXPECT_STREQ(mutex.HolderLabel(), "waiter");
  EXPECT_FALSE(OtherThreadCanLock(mutex));
  mutex.Unlock();
  for (std::thread& worker : workers) worker.join();
  EXPECT_TRUE(OtherThreadCanLock(mutex));
}

}  // namespace
