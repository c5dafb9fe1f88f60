#include "ThreadState.h"

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace ozr::testing {
namespace {

// The state letter of /proc/self/task/<id>/stat: the field after the command
// name, which stands in parentheses and may itself hold parentheses.
char ThreadStateLetter(std::uint32_t threadID) {
  std::ifstream stat("/proc/self/task/" + std::to_string(threadID) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

}  // namespace

bool WaitUntilThreadSleeps(std::uint32_t threadID, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (ThreadStateLetter(threadID) != 'S') {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace ozr::testing
