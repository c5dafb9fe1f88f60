#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ozr::testing {

// A program started in a process of its own, with this process's environment
// (so it shares the test's HOME) and working folder. The maker says where the
// program's standard streams come from and go to; the rest it inherits.
//
// A failure to start fails the test (Running() is then false). A program
// still running when its SpawnedProcess goes is killed and reaped.
class SpawnedProcess {
 public:
  using Redirect = std::function<void(posix_spawn_file_actions_t&)>;

  // Starts `program` with `arguments`; `redirect` adds the opens and dup2s
  // of its standard streams to the spawn's file actions.
  SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments, const Redirect& redirect);
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  // Sends `signal` to the running program.
  void Signal(int signal);
  // Waits until `deadline` for the program to end: its exit code (-1 when it
  // did not exit normally), or nothing, after killing it, when it is still
  // running then or was not running.
  std::optional<int> WaitUntil(std::chrono::steady_clock::time_point deadline);
  // Kills and reaps a running program.
  void Kill();

 private:
  pid_t pid_ = -1;
};

}  // namespace ozr::testing
