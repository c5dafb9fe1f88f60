#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include <qelcore/threads/ProcessorPause.h>

namespace qelcore::threads {

// Runs jobs that many threads submit one batch at a time, on the threads that
// submit them, in the order they were queued; for work that must not run
// twice at once and costs less done for many jobs together (appending records
// to a file in one write, say).
//
// Submit queues a job with one atomic compare-and-exchange (tried again only
// when another caller queued in between), and no caller ever waits for a
// lock to queue. The caller who finds nobody running takes every job queued
// so far and runs them as one batch; callers who queue meanwhile wait. When
// its batch is done, the runner marks each of its jobs done and hands the
// running to the caller of the oldest job queued since it took the batch (or
// gives it up when there is none), so every waiting caller is woken once at
// most. A waiting caller first spins, pausing the processor, for up to
// kSpinTime on a machine with four or more processors (sleeping and being
// woken costs more than a short batch), then sleeps until it is woken.
//
// Job is the caller's record of one piece of work; it derives publicly from
// CombiningQueue<Job>::Entry, whose fields link the queue, so queuing and
// taking a batch allocate nothing. The caller owns its job, which must stay
// alive and unchanged from Submit until Submit returns; the queue holds no
// job otherwise. The queue must outlive every Submit (keep it in a
// never-destroyed holder if static destructors may submit).
//
// Threads: Submit may be called from any thread at once. The batch runs on
// one thread at a time, so what it touches needs no lock of its own; it reads
// jobs that other threads made, which Submit orders (each job's fields, as
// set before Submit, are seen by the runner; what the runner writes to a job
// is seen by the job's caller when Submit returns).
//
// Not guaranteed: how long a caller waits (the batches before it may be
// long), which thread runs a given job, or any order between jobs of two
// queues. The batch must not submit to its own queue: it would wait for
// itself.
template <class Job>
class CombiningQueue {
 public:
  // How long a waiting caller spins before it sleeps.
  static constexpr std::chrono::microseconds kSpinTime{100};

  // The queue's fields of a job. Untouched by the caller; Later is for the
  // batch.
  class Entry {
   public:
    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // In a batch being run, the job queued just after this one; null for the
    // last of the batch.
    Job* Later() const noexcept { return later_; }

   private:
    friend class CombiningQueue;

    // The job queued just before this one; set before the job is queued and
    // left as it is until the job is done.
    Entry* older_ = nullptr;
    // Set by the runner when it takes the batch.
    Job* later_ = nullptr;
    // kQueued, or kSleeping once its caller sleeps, until the job is done
    // (kDone) or its caller is to run the queued jobs (kRunner).
    std::atomic<int> state_{kQueued};
  };

  CombiningQueue() = default;
  CombiningQueue(const CombiningQueue&) = delete;
  CombiningQueue& operator=(const CombiningQueue&) = delete;

  // Queues `job` and returns once it is done, by this thread's batch or
  // another's. When this thread is to run a batch, it calls
  // runBatch(Job* oldest) with the oldest job of the batch (never null; the
  // rest follow through Entry::Later, in queue order, `job` among them).
  // What runBatch throws passes to this caller once every job of the batch
  // is marked done, the jobs it did not reach included.
  template <class RunBatch>
  void Submit(Job& job, RunBatch&& runBatch) {
    Entry& entry = job;
    Entry* newest = newest_.load(std::memory_order_relaxed);
    do {
      entry.older_ = newest;
    } while (!newest_.compare_exchange_weak(newest, &entry, std::memory_order_acq_rel, std::memory_order_relaxed));
    int state = newest == nullptr ? static_cast<int>(kRunner) : AwaitTurn(entry);
    if (state == kQueued && entry.state_.compare_exchange_strong(state, kSleeping)) {
      do {
        entry.state_.wait(kSleeping);
        state = entry.state_.load(std::memory_order_acquire);
      } while (state == kSleeping);
    }
    if (state == kRunner) RunQueued(runBatch);
  }

 private:
  enum State : int { kQueued, kSleeping, kDone, kRunner };

  // The state of `entry` once it has left kQueued, or kQueued after a spin
  // of kSpinTime; with few processors a spinning caller would only take
  // time from the one that runs, so it does not spin.
  static int AwaitTurn(const Entry& entry) {
    static const bool spinWhileQueued = std::thread::hardware_concurrency() >= 4;
    int state = entry.state_.load(std::memory_order_acquire);
    if (!spinWhileQueued) return state;
    constexpr int kPausesPerClockReading = 64;
    const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
    for (int pauses = 0; state == kQueued; ++pauses) {
      if (pauses == kPausesPerClockReading) {
        if (std::chrono::steady_clock::now() >= spinUntil) break;
        pauses = 0;
      }
      PauseProcessor();
      state = entry.state_.load(std::memory_order_acquire);
    }
    return state;
  }

  // Takes every queued job, leaving the mark `running_` as the newest so that
  // jobs queued meanwhile end in it, and runs them oldest first.
  template <class RunBatch>
  void RunQueued(RunBatch& runBatch) {
    Entry* const newest = newest_.exchange(&running_, std::memory_order_acquire);
    Job* oldest = nullptr;
    for (Entry* entry = newest; entry != nullptr && entry != &running_; entry = entry->older_) {
      entry->later_ = oldest;
      oldest = static_cast<Job*>(entry);
    }
    try {
      runBatch(oldest);
    } catch (...) {
      FinishBatch(oldest);
      throw;
    }
    FinishBatch(oldest);
  }

  // Wakes the batch's callers, then gives up the running or hands it on to
  // the oldest job queued since the batch was taken. A caller may return, and
  // its job vanish, as soon as its state is stored; the batch is done with
  // before the running is handed on or given up.
  void FinishBatch(Job* oldest) {
    for (Entry* entry = oldest; entry != nullptr;) {
      Entry* const later = entry->later_;
      SetState(*entry, kDone);
      entry = later;
    }
    Entry* newest = &running_;
    if (newest_.compare_exchange_strong(newest, nullptr, std::memory_order_release, std::memory_order_acquire)) return;
    Entry* next = newest;
    while (next->older_ != &running_) next = next->older_;
    SetState(*next, kRunner);
  }

  // Wakes the caller of `entry` only if it sleeps: a wake is a system call.
  static void SetState(Entry& entry, State state) {
    if (entry.state_.exchange(state) == kSleeping) entry.state_.notify_one();
  }

  std::atomic<Entry*> newest_{nullptr};
  // Stands as the newest job while a batch runs; never queued itself.
  Entry running_;
};

}  // namespace qelcore::threads
