#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace ozr::testing {

// Feeds a named pipe without end, from a thread of its own, so that a job
// reading it as its source is always in the middle of its encode: the thread
// opens the pipe (waiting for the reader), writes a WAV stream of unknown
// length (a header, then 16-bit stereo sound at 48 kHz) until the reader
// closes it, then ends. SIGPIPE is ignored in the process so that the
// reader's close ends the writing instead of the process. The destructor
// waits for the thread; by then the reader must have closed the pipe or
// never opened it.
class EndlessFeed {
 public:
  explicit EndlessFeed(std::filesystem::path pipe);
  ~EndlessFeed();
  EndlessFeed(const EndlessFeed&) = delete;
  EndlessFeed& operator=(const EndlessFeed&) = delete;

 private:
  const std::filesystem::path pipe_;
  std::thread thread_;
};

}  // namespace ozr::testing
