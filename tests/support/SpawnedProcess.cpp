/*
 * Starts a child with posix_spawn and sees that it is reaped once. A positive pid_ means a child
 * not yet reaped; it returns to -1 after reaping, so that a later signal cannot hit an unrelated
 * process given the same number.
 */
#include "SpawnedProcess.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace ozr::testing {

SpawnedProcess::SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const Redirect& redirect) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  redirect(actions);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  // The pointers borrow the callers' strings, which outlive the spawn call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Returns the error number itself instead of setting errno.
  const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
  }
}

SpawnedProcess::~SpawnedProcess() { Kill(); }

void SpawnedProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

void SpawnedProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::optional<int> SpawnedProcess::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  // Checked before the deadline, so a program that has already ended still gives its exit code
  // when the deadline is past.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      Kill();
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  // Exit code 3 gives 3; death by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ozr::testing
