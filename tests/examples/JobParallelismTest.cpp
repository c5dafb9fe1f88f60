// How many jobs run at once and how many threads each encoder gets, in a
// process held to a few of the machine's processors (as `taskset` leaves it).

#include <sched.h>

#include <vector>

#include <gtest/gtest.h>

#include "../../tests/foundation/ForkedChild.h"
#include "batch/JobParallelism.h"

namespace {

// The processors this process may run on now, in order.
std::vector<int> AllowedProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  std::vector<int> allowed;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &mask)) allowed.push_back(cpu);
  return allowed;
}

TEST(JobParallelismTest, ThreadsComeFromTheProcessorsTheProcessMayUse) {
  const std::vector<int> allowed = AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  const struct {
    unsigned processors;
    unsigned defaultJobs;
    unsigned jobs;
    int threadsPerJob;
  } cases[] = {
      {1, 1, 1, 1},
      {1, 1, 4, 1},  // never fewer than one thread
      {2, 1, 1, 2},
      {2, 1, 2, 1},
      {8, 2, 1, 8},
      {8, 2, 3, 2},
  };
  // Only a mask narrower than the processors allowed here tells the mask
  // apart from the machine.
  if (allowed.size() < 2) GTEST_SKIP() << "one processor: no narrower mask to hold a process to";
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testing::Message() << testCase.processors << " processors, " << testCase.jobs << " jobs");
    if (testCase.processors >= allowed.size()) continue;
    // A child process of its own held to the first processors allowed.
    ozr::testing::ForkedChild child([&] {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      for (unsigned i = 0; i < testCase.processors; ++i) CPU_SET(allowed[i], &mask);
      if (sched_setaffinity(0, sizeof mask, &mask) != 0) return 10;
      if (ozrin::DefaultParallelJobs() != testCase.defaultJobs) return 11;
      if (ozrin::EncoderThreadsPerJob(testCase.jobs) != testCase.threadsPerJob) return 12;
      return 0;
    });
    EXPECT_EQ(child.Wait(), 0) << "10: no mask set; 11: default jobs; 12: threads per job";
  }
}

}  // namespace
