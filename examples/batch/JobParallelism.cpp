#include "JobParallelism.h"

#include <algorithm>
#include <thread>

namespace ozrin {
namespace {

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

unsigned DefaultParallelJobs() { return std::max(1u, Cores() / 4); }

int EncoderThreadsPerJob(unsigned jobs) { return static_cast<int>(std::max(1u, Cores() / std::max(1u, jobs))); }

}  // namespace ozrin
