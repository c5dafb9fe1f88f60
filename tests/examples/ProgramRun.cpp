/*
 * Starts a program with its output sent to two temporary files, and reads those files back as the
 * result. The process id and a per-process serial make up the file names, so runs at the same time
 * do not share files. The files last as long as the run object, so output must be fetched before
 * it is destroyed.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <FileBytes.h>

namespace ozr::testing {
namespace {

// A fresh path in the temporary folder for one stream of one run.
std::string OutputPath(int serial, const char* stream) {
  return (std::filesystem::temp_directory_path() /
          ("ozr-program-" + std::to_string(::getpid()) + "-" + std::to_string(serial) + stream))
      .string();
}

int NextSerial() {
  static int serial = 0;
  return ++serial;
}

}  // namespace

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& arguments)
    : ProgramRun(program, arguments, NextSerial()) {}

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& arguments, int serial)
    : outPath_(OutputPath(serial, ".out")),
      errPath_(OutputPath(serial, ".err")),
      process_(program, arguments, [this](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      }) {}

ProgramRun::~ProgramRun() {
  // The program is killed before its files go; the error_code overloads keep a failed removal from
  // throwing out of the destructor.
  process_.Kill();
  std::error_code ignored;
  std::filesystem::remove(outPath_, ignored);
  std::filesystem::remove(errPath_, ignored);
}

void ProgramRun::Signal(int signal) { process_.Signal(signal); }

std::string ProgramRun::ErrorSoFar() const { return ReadFileBytes(errPath_); }

std::optional<ProgramRun::Result> ProgramRun::Wait(std::chrono::milliseconds timeout) {
  const std::optional<int> exitCode = process_.WaitUntil(std::chrono::steady_clock::now() + timeout);
  if (!exitCode) return std::nullopt;
  // Read only after the exit, when the program can add nothing more.
  return Result{*exitCode, ReadFileBytes(outPath_), ReadFileBytes(errPath_)};
}

ProgramRun::Result RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramRun run(program, arguments);
  auto result = run.Wait();
  if (!result) {
    // This failure is not fatal, so the caller goes on with exit code -1 and empty output.
    ADD_FAILURE() << program << " did not end in time";
    return {};
  }
  return *result;
}

}  // namespace ozr::testing
