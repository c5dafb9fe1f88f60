/*
 * Splits the usable processors between jobs and encoder threads: 16 give 4 jobs of 4 threads.
 */
#include "JobParallelism.h"

#include <algorithm>

#include "Processors.h"

namespace ozrin {

unsigned DefaultParallelJobs() { return std::max(1u, UsableProcessors() / 4); }

int EncoderThreadsPerJob(unsigned jobs) {
  // The inner max keeps zero jobs from dividing by zero.
  return static_cast<int>(std::max(1u, UsableProcessors() / std::max(1u, jobs)));
}

}  // namespace ozrin
