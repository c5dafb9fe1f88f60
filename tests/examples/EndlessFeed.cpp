#include "EndlessFeed.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

namespace ozr::testing {

EndlessFeed::EndlessFeed(std::filesystem::path pipe) : pipe_(std::move(pipe)) {
  ::signal(SIGPIPE, SIG_IGN);
  thread_ = std::thread([this] {
    const int fd = ::open(pipe_.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::vector<char> chunk(64 << 10, 'p');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
  });
}

EndlessFeed::~EndlessFeed() {
  // A reader that never came: open the pipe for reading ourselves, so that the
  // writer's open returns, and close it, so that its writes fail.
  const int unblock = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK);
  if (unblock >= 0) ::close(unblock);
  thread_.join();
}

bool WaitForBytes(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) > 0 && !error) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace ozr::testing
