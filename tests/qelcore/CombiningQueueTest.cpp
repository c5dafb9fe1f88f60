#include <qelcore/threads/CombiningQueue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using qelcore::threads::CombiningQueue;

struct CountedJob : CombiningQueue<CountedJob>::Entry {
  int thread = 0;
  int sequence = 0;
  bool ran = false;  // set by the batch that runs the job
};

// What a batch checks of itself: that no other batch runs meanwhile, that the
// caller's own job is in it, that it holds one job of a thread at most (a
// caller queues its next job only once Submit has returned), and that every
// thread's jobs come in the order the thread queued them.
class BatchChecks {
 public:
  explicit BatchChecks(int threads) : lastSequence_(static_cast<std::size_t>(threads), -1) {}

  void Run(const CountedJob* own, CountedJob* oldest) {
    EXPECT_FALSE(running_.exchange(true)) << "two batches ran at once";
    bool ownSeen = false;
    std::vector<bool> threadSeen(lastSequence_.size(), false);
    for (CountedJob* job = oldest; job != nullptr; job = job->Later()) {
      ownSeen = ownSeen || job == own;
      EXPECT_FALSE(job->ran) << "a job ran twice";
      EXPECT_FALSE(threadSeen[static_cast<std::size_t>(job->thread)]) << "two jobs of one thread in one batch";
      threadSeen[static_cast<std::size_t>(job->thread)] = true;
      int& last = lastSequence_[static_cast<std::size_t>(job->thread)];
      EXPECT_EQ(job->sequence, last + 1) << "thread " << job->thread;
      last = job->sequence;
      job->ran = true;
      ++jobsRun_;
    }
    EXPECT_TRUE(ownSeen) << "the runner's own job was not in its batch";
    ++batches_;
    running_.store(false);
  }

  int JobsRun() const { return jobsRun_; }
  int Batches() const { return batches_; }

 private:
  std::atomic<bool> running_{false};
  // Touched only inside a batch, which runs alone.
  std::vector<int> lastSequence_;
  int jobsRun_ = 0;
  int batches_ = 0;
};

TEST(CombiningQueueTest, EveryJobRunsOnceInOrderOneBatchAtATime) {
  // A table of loads: one thread alone (every job its own batch), a few and
  // more threads than processors (waiters that spin and waiters that sleep).
  struct Load {
    int threads;
    int jobsPerThread;
  };
  const int many = static_cast<int>(std::thread::hardware_concurrency()) * 2 + 2;
  for (const Load& load : {Load{1, 200}, Load{4, 2000}, Load{many, 500}}) {
    SCOPED_TRACE(testing::Message() << load.threads << " threads");
    CombiningQueue<CountedJob> queue;
    BatchChecks checks(load.threads);
    std::atomic<int> notRunOnReturn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < load.threads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < load.jobsPerThread; ++i) {
          CountedJob job;
          job.thread = t;
          job.sequence = i;
          queue.Submit(job, [&](CountedJob* oldest) { checks.Run(&job, oldest); });
          if (!job.ran) notRunOnReturn.fetch_add(1);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(notRunOnReturn.load(), 0) << "Submit returned before its job ran";
    EXPECT_EQ(checks.JobsRun(), load.threads * load.jobsPerThread);
    if (load.threads == 1) EXPECT_EQ(checks.Batches(), load.jobsPerThread);
  }
}

TEST(CombiningQueueTest, WhatABatchThrowsReachesItsRunnerAndTheQueueGoesOn) {
  // Every third batch throws before it runs any job: its runner gets the
  // exception, the other callers of that batch return normally (their jobs
  // marked done though not run), and the running passes on, so every Submit
  // returns.
  constexpr int kThreads = 6;
  constexpr int kJobsPerThread = 1000;
  CombiningQueue<CountedJob> queue;
  std::atomic<int> batches{0};
  std::atomic<int> thrown{0};
  std::atomic<int> returned{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kJobsPerThread; ++i) {
        CountedJob job;
        try {
          queue.Submit(job, [&](CountedJob* oldest) {
            if (batches.fetch_add(1) % 3 == 0) throw std::runtime_error("batch failed");
            for (CountedJob* each = oldest; each != nullptr; each = each->Later()) each->ran = true;
          });
        } catch (const std::runtime_error&) {
          thrown.fetch_add(1);
          EXPECT_FALSE(job.ran);
        }
        returned.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(returned.load(), kThreads * kJobsPerThread);
  // Each throwing batch threw to exactly one caller: its runner.
  EXPECT_EQ(thrown.load(), (batches.load() + 2) / 3);

  // Alone again, a job runs in a batch of its own.
  CountedJob last;
  queue.Submit(last, [](CountedJob* oldest) {
    EXPECT_EQ(oldest->Later(), nullptr);
    oldest->ran = true;
  });
  EXPECT_TRUE(last.ran);
}

}  // namespace
