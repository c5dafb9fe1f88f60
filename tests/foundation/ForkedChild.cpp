/*
 * Runs a function in a forked copy of the test and collects its exit status, and passes one-byte
 * signals between such processes over a pipe. A copy is reaped once: pid_ then becomes -1 and
 * status_ keeps the result, so Wait, HasEnded and the destructor can follow in any order. A
 * ProcessSignal has to exist before the fork for both sides to share its pipe.
 */
#include "ForkedChild.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include <gtest/gtest.h>

namespace ozr::testing {

ForkedChild::ForkedChild(std::function<int()> body) {
  pid_ = ::fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "cannot fork";
    return;
  }
  if (pid_ == 0) {
    int status = 100;
    try {
      status = body();
    } catch (const std::exception&) {
      // A std::exception from the body becomes exit status 101, which the parent reads through
      // Wait.
      status = 101;
    }
    ::_exit(status);
  }
}

ForkedChild::~ForkedChild() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  Wait();
}

int ForkedChild::Wait() {
  if (pid_ <= 0) return status_;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

bool ForkedChild::HasEnded() {
  if (pid_ <= 0) return true;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the copy is still running.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  pid_ = -1;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

ProcessSignal::ProcessSignal() {
  if (::pipe(fds_) != 0) ADD_FAILURE() << "cannot make a pipe";
}

ProcessSignal::~ProcessSignal() {
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

void ProcessSignal::Send() {
  const char byte = 1;
  while (::write(fds_[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

bool ProcessSignal::Receive() {
  pollfd ready{fds_[0], POLLIN, 0};
  constexpr int kTimeoutMs = 20000;
  int polled;
  while ((polled = ::poll(&ready, 1, kTimeoutMs)) < 0 && errno == EINTR) {
  }
  // A poll result of 0 means the time ran out with nothing sent.
  if (polled != 1) return false;
  char byte = 0;
  ssize_t n;
  while ((n = ::read(fds_[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  return n == 1;
}

}  // namespace ozr::testing
