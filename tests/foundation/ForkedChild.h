#pragma once

#include <sys/types.h>

#include <functional>

namespace ozr::testing {

// A copy of this test process, made with fork, that runs one function and
// ends with its result as exit status (through _exit, so that nothing of the
// test's own teardown, such as removing its HOME, runs in the copy). It shares
// the test's HOME and files, which is what tests of two instances of the
// application need.
class ForkedChild {
 public:
  // Starts the copy; a failure to fork fails the test.
  explicit ForkedChild(std::function<int()> body);
  // Kills and reaps a copy that is still running.
  ~ForkedChild();
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  // Waits for the copy to end; its exit status, or -1 when it did not exit
  // normally.
  int Wait();
  // Whether the copy has ended, without waiting.
  bool HasEnded();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// A one-way signal between processes made with fork: one side Sends, the
// other Receives (blocking until a Send, at most 20 seconds).
class ProcessSignal {
 public:
  ProcessSignal();
  ~ProcessSignal();
  ProcessSignal(const ProcessSignal&) = delete;
  ProcessSignal& operator=(const ProcessSignal&) = delete;

  void Send();
  // True when a signal came, false when none came in time.
  bool Receive();

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace ozr::testing
