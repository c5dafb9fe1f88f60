/*
 * Counts the processors this process may run on from its affinity mask, else from the hardware
 * count, never below 1.
 */
#include "../Processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace ozrin {

unsigned UsableProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // A reported hardware concurrency of 0 means unknown, hence the floor of 1 below.
  if (sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0)
    return static_cast<unsigned>(CPU_COUNT(&mask));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace ozrin
