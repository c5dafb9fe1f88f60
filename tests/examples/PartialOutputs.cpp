/*
 * Lets tests watch and imitate encodes in progress: it lists the partial files beside an output,
 * polls until one holds data, and forks a child that keeps an exclusive lock on a file. The wait
 * takes a fresh listing each round. The child reports over a pipe, so the constructor returns only
 * once it knows whether the lock was taken.
 */
#include "PartialOutputs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

#include "batch/MediaEncode.h"

namespace ozr::testing {

std::vector<std::filesystem::path> PartialOutputsOf(const std::filesystem::path& output) {
  std::vector<std::filesystem::path> partials;
  std::error_code error;
  // With the error code overload, an output folder that cannot be opened gives an empty list
  // instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(output.parent_path(), error)) {
    if (ozrin::IsPartialOutputName(entry.path().filename().string(), output)) partials.push_back(entry.path());
  }
  std::sort(partials.begin(), partials.end());
  return partials;
}

bool WaitForPartialBytes(const std::filesystem::path& output, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (const auto& partial : PartialOutputsOf(output)) {
      std::error_code error;
      if (std::filesystem::file_size(partial, error) > 0 && !error) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

LockHolder::LockHolder(const std::filesystem::path& path) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls in the child of a process with threads.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const char held = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0 ? '1' : '0';
    if (::write(ready[1], &held, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = '0';
  // The parent's copy of the write end is closed by now, so a child that dies before writing ends
  // this read with 0 bytes instead of blocking it.
  holding_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == '1';
  ::close(ready[0]);
}

LockHolder::~LockHolder() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace ozr::testing
