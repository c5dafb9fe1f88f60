/*
 * Starts a child with pipes on its standard input and output and gathers what it writes until end
 * of file or a deadline. The constructor keeps the parent's pipe ends; Wait closes the input,
 * drains the output and only then asks for the exit code, since a child facing a full pipe could
 * not end.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace ozr::testing {
namespace {

// Resets the descriptor to -1, so Wait, CloseInput and the destructor can each close the same one
// without closing it twice.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the parent's ends out of the child. Had it inherited in[1], its own input
  // would never reach end of file.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make pipes for " << program;
    return;
  }
  process_.emplace(program, arguments, [&](posix_spawn_file_actions_t& actions) {
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  });
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
}

ChildProcess::~ChildProcess() {
  process_.reset();
  CloseFd(input_);
  CloseFd(output_);
}

void ChildProcess::CloseInput() { CloseFd(input_); }

std::optional<ChildProcess::Result> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  CloseInput();
  if (!IsRunning()) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + timeout;
  Result result;
  for (bool open = true; open;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      process_->Kill();
      return std::nullopt;
    }
    pollfd ready{output_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check above.
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    open = n > 0 || (n < 0 && errno == EINTR);
  }
  const std::optional<int> exitCode = process_->WaitUntil(deadline);
  if (!exitCode) return std::nullopt;
  result.exitCode = *exitCode;
  return result;
}

std::optional<ChildProcess::Result> RunChild(const std::string& program, const std::vector<std::string>& arguments,
                                             std::chrono::milliseconds timeout) {
  ChildProcess child(program, arguments);
  return child.Wait(timeout);
}

}  // namespace ozr::testing
