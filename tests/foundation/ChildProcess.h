#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <SpawnedProcess.h>

namespace ozr::testing {

// Runs a program in a process of its own, with this process's environment (so
// it shares the test's HOME). Its standard input is a pipe that stays open
// until CloseInput, so a child that reads it to the end can be held at a
// starting line; its standard output is collected by Wait.
class ChildProcess {
 public:
  struct Result {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string output;
  };

  // Starts `program` with `arguments`; a failure to start fails the test
  // (IsRunning() is then false).
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  // Kills a child that is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool IsRunning() const { return process_ && process_->Running(); }
  // Closes the child's standard input.
  void CloseInput();
  // Closes the input, then waits up to `timeout` for the child to end. A child
  // that has not ended by then is killed and the result is nothing.
  std::optional<Result> Wait(std::chrono::milliseconds timeout);

 private:
  std::optional<SpawnedProcess> process_;  // empty when its pipes could not be made
  int input_ = -1;
  int output_ = -1;
};

// Runs `program` to its end and returns its result; nothing (after killing it)
// when it takes longer than `timeout`.
std::optional<ChildProcess::Result> RunChild(const std::string& program, const std::vector<std::string>& arguments,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace ozr::testing
