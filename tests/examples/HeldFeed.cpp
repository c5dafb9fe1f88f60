#include "HeldFeed.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace ozr::testing {
namespace {

// Writes all of `bytes`; false once the reader has gone.
bool WriteAllTo(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

HeldFeed::HeldFeed(std::filesystem::path pipe, std::string first, std::string rest) : pipe_(std::move(pipe)) {
  ::signal(SIGPIPE, SIG_IGN);
  thread_ = std::thread([this, first = std::move(first), rest = std::move(rest), released = released_.get_future()] {
    const int fd = ::open(pipe_.c_str(), O_WRONLY);
    if (fd < 0) return;
    if (WriteAllTo(fd, first)) {
      released.wait();
      WriteAllTo(fd, rest);
    }
    ::close(fd);
  });
}

HeldFeed::~HeldFeed() {
  Release();
  // A reader that never came: open the pipe for reading ourselves, so that the
  // writer's open returns, and close it, so that its writes fail.
  const int unblock = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK);
  if (unblock >= 0) ::close(unblock);
  thread_.join();
}

void HeldFeed::Release() {
  if (releasedOnce_) return;
  releasedOnce_ = true;
  released_.set_value();
}

}  // namespace ozr::testing
