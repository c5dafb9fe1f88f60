/*
 * Calls a condition repeatedly until it holds or time runs out, with at least one try even when
 * the patience is zero.
 */
#include "Eventually.h"

#include <thread>

namespace ozr::testing {

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace ozr::testing
