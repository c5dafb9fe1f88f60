#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <SpawnedProcess.h>

namespace ozr::testing {

// A run of one of the example programs in a process of its own, with this
// process's environment (so it shares the test's HOME) and working folder.
// Standard input is /dev/null, so the program sees no terminal; standard
// output and standard error go to files that Wait reads back.
class ProgramRun {
 public:
  struct Result {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
  };

  // Starts `program`; a failure to start fails the test.
  ProgramRun(const std::string& program, const std::vector<std::string>& arguments);
  // Kills a program that is still running and removes its output files.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Sends `signal` to the running program.
  void Signal(int signal);
  // What the program has written to standard error so far.
  std::string ErrorSoFar() const;
  // Waits up to `timeout` for the program to end; nothing (after killing it)
  // when it is still running then.
  std::optional<Result> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  // `serial` tells this run's output files from those of the process's other runs.
  ProgramRun(const std::string& program, const std::vector<std::string>& arguments, int serial);

  std::string outPath_;
  std::string errPath_;
  SpawnedProcess process_;
};

// Runs `program` to its end; a run that does not end in time fails the test.
ProgramRun::Result RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace ozr::testing
