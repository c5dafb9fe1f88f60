#pragma once

#include <chrono>
#include <cstdint>

namespace ozr::testing {

// Waits until the thread with kernel id `threadID` (of this process) is asleep
// in the kernel, for at most `timeout`; returns whether it fell asleep. A test
// uses it to know that another thread has reached a blocking wait: the thread
// sets a flag just before the wait, the test waits for the flag and then for
// the sleep, and nothing between flag and wait can block.
bool WaitUntilThreadSleeps(std::uint32_t threadID, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace ozr::testing
