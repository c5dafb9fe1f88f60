#pragma once

#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace ozr::testing {

// Feeds a named pipe a stream in two parts, from a thread of its own, so that
// a job reading it as its source stays in the middle of its encode for as
// long as the test wants: the thread opens the pipe (waiting for the reader),
// writes `first`, waits until Release, writes `rest` and closes the pipe.
// SIGPIPE is ignored in the process so that a reader that closes early ends
// the writing instead of the process. The destructor releases the rest and
// waits for the thread, also when no reader ever came.
class HeldFeed {
 public:
  HeldFeed(std::filesystem::path pipe, std::string first, std::string rest);
  ~HeldFeed();
  HeldFeed(const HeldFeed&) = delete;
  HeldFeed& operator=(const HeldFeed&) = delete;

  // Lets the rest of the stream go; once only.
  void Release();

 private:
  const std::filesystem::path pipe_;
  std::promise<void> released_;
  bool releasedOnce_ = false;
  std::thread thread_;
};

}  // namespace ozr::testing
