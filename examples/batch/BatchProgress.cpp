#include "BatchProgress.h"

#include <algorithm>
#include <cmath>

#include "../host/HostText.h"

namespace ozrin {

BatchProgress::BatchProgress(const std::vector<std::uint64_t>& sourceSizes, Clock::time_point started)
    : started_(started) {
  for (const std::uint64_t size : sourceSizes) jobs_.push_back({.size = static_cast<double>(size)});
}

void BatchProgress::Update(unsigned index, double encodedSeconds, double totalSeconds) {
  std::lock_guard lock(mutex_);
  if (index >= jobs_.size()) return;
  jobs_[index].encoded = std::max(0.0, encodedSeconds);
  if (totalSeconds > 0) jobs_[index].duration = totalSeconds;
}

void BatchProgress::End(unsigned index) {
  std::lock_guard lock(mutex_);
  if (index < jobs_.size()) jobs_[index].ended = true;
}

float BatchProgress::Fraction() const {
  std::lock_guard lock(mutex_);
  if (jobs_.empty()) return 1;
  double knownSeconds = 0, knownSizedSeconds = 0, knownSizes = 0, allSizes = 0;
  int known = 0;
  for (const Job& job : jobs_) {
    allSizes += job.size;
    if (job.duration <= 0) continue;
    ++known;
    knownSeconds += job.duration;
    if (job.size > 0) {
      knownSizedSeconds += job.duration;
      knownSizes += job.size;
    }
  }
  // What a job weighs: its duration, or an estimate of it from what is known.
  const auto weight = [&](const Job& job) {
    if (job.duration > 0) return job.duration;
    if (known == 0) return allSizes > 0 ? job.size : 1.0;
    if (job.size > 0 && knownSizes > 0) return job.size * knownSizedSeconds / knownSizes;
    return knownSeconds / known;
  };
  double total = 0, done = 0;
  for (const Job& job : jobs_) {
    const double weighs = weight(job);
    total += weighs;
    if (job.ended)
      done += weighs;
    else if (job.duration > 0)
      done += std::min(job.encoded, job.duration);
  }
  return total > 0 ? static_cast<float>(std::clamp(done / total, 0.0, 1.0)) : 0.0f;
}

std::optional<double> BatchProgress::SecondsLeft(float fraction, Clock::time_point now) const {
  const auto elapsed = now - started_;
  if (!(fraction >= kFirstEstimateFraction) || elapsed < kFirstEstimateAfter) return std::nullopt;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  return seconds * (1 - std::min(fraction, 1.0f)) / fraction;
}

std::string DescriptionWithTimeLeft(const std::string& jobDescription, std::optional<double> secondsLeft) {
  if (!secondsLeft) return jobDescription;
  return jobDescription + ", about " + DurationText(std::round(*secondsLeft)) + " left";
}

}  // namespace ozrin
