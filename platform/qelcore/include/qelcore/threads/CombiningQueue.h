#pragma once

#include <atomic>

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
// its batch is done, the runner hands the running to the caller of the
// oldest job queued since it took the batch (or gives it up when there is
// none), then marks each of its jobs done, so every waiting caller is woken
// once at most and the next batch does not wait for those wakes. A waiting
// caller sleeps until it is woken, in a blocking wait on its job's state
// (std::atomic wait, a futex on Linux), so that waiting costs no processor
// time however long the batches before it take; being put to sleep and woken
// costs each waiting caller a few system calls' worth of processor time.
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
    // kQueued, or kSleeping once its caller waits, until the job is done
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
    if (newest == nullptr) {
      RunQueued(runBatch);
      return;
    }
    // Unless the runner has come to the job already, the caller sleeps until
    // the job is done or it is to run the next batch.
    int state = kQueued;
    if (entry.state_.compare_exchange_strong(state, kSleeping)) {
      do {
        entry.state_.wait(kSleeping, std::memory_order_acquire);
        state = entry.state_.load(std::memory_order_acquire);
      } while (state == kSleeping);
    }
    if (state == kRunner) RunQueued(runBatch);
  }

 private:
  enum State : int { kQueued, kSleeping, kDone, kRunner };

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

  // Gives up the running or hands it on to the oldest job queued since the
  // batch was taken, then wakes the batch's callers: the next batch need not
  // wait for them. A caller may return, and its job vanish, as soon as its
  // state is stored; the next batch touches no job of this one.
  void FinishBatch(Job* oldest) noexcept {
    Entry* newest = &running_;
    if (!newest_.compare_exchange_strong(newest, nullptr, std::memory_order_release, std::memory_order_acquire)) {
      Entry* next = newest;
      while (next->older_ != &running_) next = next->older_;
      SetState(*next, kRunner);
    }
    for (Entry* entry = oldest; entry != nullptr;) {
      Entry* const later = entry->later_;
      SetState(*entry, kDone);
      entry = later;
    }
  }

  // Wakes the caller of `entry` only if it sleeps: a wake is a system call.
  static void SetState(Entry& entry, State state) noexcept {
    if (entry.state_.exchange(state) == kSleeping) entry.state_.notify_one();
  }

  std::atomic<Entry*> newest_{nullptr};
  // Stands as the newest job while a batch runs; never queued itself.
  Entry running_;
};

}  // namespace qelcore::threads
