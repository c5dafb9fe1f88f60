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
    // RIFF and data sizes of 0xFFFFFFFF: a stream whose length is not known.
    const unsigned char header[44] = {'R',  'I',  'F',  'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'f',
                                      'm',  't',  ' ',  16,  0,    0,    0,    1,    0,   2,   0,  // PCM, 2 channels
                                      0x80, 0xBB, 0,    0,                                         // 48000 per second
                                      0x00, 0xEE, 0x02, 0,  // 192000 bytes per second
                                      4,    0,    16,   0,  // 4-byte frames of 16 bits
                                      'd',  'a',  't',  'a', 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<char> chunk(64 << 10);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i / 2) % 64);  // a quiet ramp
    if (::write(fd, header, sizeof header) == sizeof header)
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

}  // namespace ozr::testing
