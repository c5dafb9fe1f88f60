#include "ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include <FileBytes.h>

extern char** environ;

namespace ozr::testing {

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& arguments) {
  static int serial = 0;
  const std::filesystem::path logs = std::filesystem::temp_directory_path();
  const std::string stem = "ozr-program-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  outPath_ = (logs / (stem + ".out")).string();
  errPath_ = (logs / (stem + ".err")).string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
  }
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove(outPath_, ignored);
  std::filesystem::remove(errPath_, ignored);
}

void ProgramRun::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::optional<ProgramRun::Result> ProgramRun::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(outPath_), ReadFileBytes(errPath_)};
}

ProgramRun::Result RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramRun run(program, arguments);
  auto result = run.Wait();
  if (!result) {
    ADD_FAILURE() << program << " did not end in time";
    return {};
  }
  return *result;
}

}  // namespace ozr::testing
