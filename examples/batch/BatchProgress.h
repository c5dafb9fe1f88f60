#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ozrin {

// What the progress dialog shows of a whole batch, for one job at a time or
// several at once alike: the share of the batch done, as the time of the
// sources encoded so far over the sum of their durations; and the time left,
// once it can be estimated from the pace so far.
//
// A job's duration is known once it has opened its source (Update). Until
// then the job is counted by what is known: at the seconds per byte of the
// jobs whose durations and sizes are known, times its source's size; at their
// mean duration when its size is not known; and while no duration is known at
// all, every job weighs as much as its source's size (all alike when no size
// is known). An ended job counts as done, whatever became of it.
//
// Any thread may call it; each call takes the object's lock.
class BatchProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // Too early to estimate: less than this much done, or this little time gone.
  static constexpr float kFirstEstimateFraction = 0.01f;
  static constexpr std::chrono::seconds kFirstEstimateAfter{2};

  BatchProgress(const std::vector<std::uint64_t>& sourceSizes, Clock::time_point started);

  // Job `index` (from 0) has encoded `encodedSeconds` of a source lasting
  // `totalSeconds` (0: it does not say, as a pipe).
  void Update(unsigned index, double encodedSeconds, double totalSeconds);
  // Job `index` has ended.
  void End(unsigned index);

  // The share of the batch done, 0 to 1.
  float Fraction() const;

  // Seconds left at `now` when `fraction` of the batch is done; nothing while
  // it is too early to say.
  std::optional<double> SecondsLeft(float fraction, Clock::time_point now) const;

 private:
  struct Job {
    double size = 0;
    double encoded = 0;
    double duration = 0;  // 0 while not known
    bool ended = false;
  };

  mutable std::mutex mutex_;
  std::vector<Job> jobs_;  // guarded by mutex_
  const Clock::time_point started_;
};

// The description line of a job with the time left: "Encoding clip.mov (2 of
// 5), about 00:01:20 left", or the job's own text while there is no estimate.
std::string DescriptionWithTimeLeft(const std::string& jobDescription, std::optional<double> secondsLeft);

}  // namespace ozrin
