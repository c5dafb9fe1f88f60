#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace ozr::testing {

// The partial files that encodes of `output` have beside it now
// (ozrin::IsPartialOutputName), sorted.
std::vector<std::filesystem::path> PartialOutputsOf(const std::filesystem::path& output);

// Waits up to `timeout` for a partial file of `output` with at least one byte
// in it.
bool WaitForPartialBytes(const std::filesystem::path& output,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A process of its own (forked) that opens the file at `path` and holds its
// exclusive advisory lock, as a living encode holds that of its partial file,
// until the object goes: the process is then killed and reaped. Holding()
// says whether it took the lock.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

}  // namespace ozr::testing
