#pragma once

#include <condition_variable>

#include <qelcore/Export.h>
#include <qelcore/threads/RecursiveMutex.h>

namespace qelcore::threads {

// A condition that a thread waits for while it holds a RecursiveMutex, for
// state that the mutex guards: the waiter sleeps with the mutex released, so
// that the threads that change the state can take it, and is woken when one of
// them calls NotifyAll.
//
// Any thread may wait or notify; several may wait at once, on one mutex or on
// different ones. Not guaranteed: a waiter that holds the mutex more than once
// releases only one level while it waits, so the threads it waits for cannot
// take the mutex. Wake-ups without a notification may happen; Wait asks its
// predicate again after each.
class QELCORE_API RecursiveMutexCondition {
 public:
  RecursiveMutexCondition();
  ~RecursiveMutexCondition();
  RecursiveMutexCondition(const RecursiveMutexCondition&) = delete;
  RecursiveMutexCondition& operator=(const RecursiveMutexCondition&) = delete;

  // Returns once `done()` is true. The caller holds `mutex` once; it is held
  // whenever done() is asked and when Wait returns, with the label it had.
  template <class Done>
  void Wait(RecursiveMutex& mutex, Done done) {
    while (!done()) WaitForNotification(mutex);
  }

  // Wakes every waiter, which then asks its done() again. Call it after the
  // change that may make a done() true, with or without the mutex held.
  void NotifyAll() noexcept;

 private:
  void WaitForNotification(RecursiveMutex& mutex);

  std::condition_variable_any condition_;
};

}  // namespace qelcore::threads
