/*
 * Keeps the figures of each job in a batch and turns them into one share done, an estimate of the
 * time left and the texts that show them. Update and End write a job's figures under the lock;
 * Fraction and JobPace read them under the same lock. SecondsLeft works from the start time and a
 * fraction the caller passes in, normally that of Fraction. The text functions hold no state and
 * leave out what is not known.
 */
#include "BatchProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../host/HostText.h"

namespace ozrin {

// The list of jobs gets its full length here and does not grow later, so a job's index stays good
// for the life of the object.
BatchProgress::BatchProgress(const std::vector<std::uint64_t>& sourceSizes, Clock::time_point started)
    : started_(started) {
  for (const std::uint64_t size : sourceSizes) jobs_.push_back({.size = static_cast<double>(size)});
}

void BatchProgress::Update(unsigned index, double encodedSeconds, double totalSeconds, std::uint64_t frames,
                           Clock::time_point now) {
  qelcore::threads::MutexLock lock(mutex_);
  if (index >= jobs_.size()) return;
  Job& job = jobs_[index];
  job.encoded = std::max(0.0, encodedSeconds);
  // A report without a total leaves an earlier known duration in place.
  if (totalSeconds > 0) job.duration = totalSeconds;
  job.frames = frames;
  // Only the first report sets `began`, from which JobPace measures.
  if (!job.begun) job.began = now;
  job.begun = true;
  job.lastReport = now;
}

BatchProgress::Pace BatchProgress::JobPace(unsigned index) const {
  qelcore::threads::MutexLock lock(mutex_);
  Pace pace;
  if (index >= jobs_.size()) return pace;
  const Job& job = jobs_[index];
  if (job.duration > 0) pace.fraction = static_cast<float>(std::clamp(job.encoded / job.duration, 0.0, 1.0));
  const auto took = job.lastReport - job.began;
  // Besides waiting for a steadier figure, this keeps the divisor below at one second or more. The
  // share set above is still returned.
  if (!job.begun || took < kFirstPaceAfter) return pace;
  const double seconds = std::chrono::duration<double>(took).count();
  // An average since the first report, not the momentary rate: 5 seconds of source in 2 seconds
  // give 2.5.
  pace.speed = job.encoded / seconds;
  if (job.frames > 0) pace.framesPerSecond = static_cast<double>(job.frames) / seconds;
  return pace;
}

void BatchProgress::End(unsigned index) {
  qelcore::threads::MutexLock lock(mutex_);
  if (index < jobs_.size()) jobs_[index].ended = true;
}

// The share can fall as durations become known. With two jobs of equal size, one ended after 60
// seconds of source, it is 0.5; when the other turns out to last 180 seconds, it becomes 60 / 240
// = 0.25.
float BatchProgress::Fraction() const {
  qelcore::threads::MutexLock lock(mutex_);
  if (jobs_.empty()) return 1;
  // Jobs with both a duration and a size are summed apart, since only they can give seconds per
  // byte.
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
    // Example: one job lasts 60 seconds at 30 MB, another has 10 MB and no duration yet, so it
    // weighs 10 * 60 / 30 = 20 seconds. Weights by size are in bytes, which works because `known`
    // is 0 for all jobs or for none, so units do not mix.
    if (job.duration > 0) return job.duration;
    if (known == 0) return allSizes > 0 ? job.size : 1.0;
    if (job.size > 0 && knownSizes > 0) return job.size * knownSizedSeconds / knownSizes;
    return knownSeconds / known;
  };
  double total = 0, done = 0;
  for (const Job& job : jobs_) {
    const double weighs = weight(job);
    total += weighs;
    // An ended job counts in full even if it stopped early. A running one counts at most its own
    // weight, and nothing while its duration is unknown.
    if (job.ended)
      done += weighs;
    else if (job.duration > 0)
      done += std::min(job.encoded, job.duration);
  }
  return total > 0 ? static_cast<float>(std::clamp(done / total, 0.0, 1.0)) : 0.0f;
}

std::optional<double> BatchProgress::SecondsLeft(float fraction, Clock::time_point now) const {
  const auto elapsed = now - started_;
  // Written as a negation so that a NaN is turned away too. What passes is at least 0.01, so the
  // division below is sound.
  if (!(fraction >= kFirstEstimateFraction) || elapsed < kFirstEstimateAfter) return std::nullopt;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Assumes the rest goes at the average pace so far: 0.25 done after 30 seconds leaves 30 * 0.75
  // / 0.25 = 90 seconds.
  return seconds * (1 - std::min(fraction, 1.0f)) / fraction;
}

namespace {

// "2.5x", "0.46x".
std::string SpeedText(double speed) {
  char text[32];
  std::snprintf(text, sizeof text, speed < 1 ? "%.2fx" : "%.1fx", speed);
  return text;
}

// "48.2 fps", "250 fps".
std::string FramesPerSecondText(double framesPerSecond) {
  // The choice is made on the rounded figure, so 99.96 becomes "100 fps" and not "100.0 fps".
  const double tenths = std::round(framesPerSecond * 10);
  char text[32];
  if (tenths < 1000)
    std::snprintf(text, sizeof text, "%.1f fps", tenths / 10);
  else
    std::snprintf(text, sizeof text, "%.0f fps", std::round(framesPerSecond));
  return text;
}

// A share as whole percents rounded down, so 100% means done.
std::string PercentText(float fraction) {
  return std::to_string(static_cast<int>(std::floor(std::clamp(fraction, 0.0f, 1.0f) * 100))) + "%";
}

std::string TimeLeftText(double secondsLeft) { return "about " + DurationText(std::round(secondsLeft)) + " left"; }

}  // namespace

std::string DescriptionWithTimeLeft(const std::string& jobDescription, std::optional<double> secondsLeft,
                                    std::optional<double> speed) {
  std::string text = jobDescription;
  if (speed) text += " at " + SpeedText(*speed);
  if (secondsLeft) text += ", " + TimeLeftText(*secondsLeft);
  return text;
}

std::string DialogDescription(const std::vector<std::string>& labels, std::optional<double> speed,
                              std::optional<double> secondsLeft) {
  if (labels.empty()) return {};
  if (labels.size() == 1) return DescriptionWithTimeLeft("Encoding " + labels.front(), secondsLeft, speed);
  return DescriptionWithTimeLeft("Encoding " + std::to_string(labels.size()) + " files", secondsLeft);
}

std::string ProgressLine(float fraction, std::optional<double> secondsLeft, const std::vector<JobInHand>& jobs) {
  std::string line = PercentText(fraction) + " of the batch";
  if (secondsLeft) line += ", " + TimeLeftText(*secondsLeft);
  for (const JobInHand& job : jobs) {
    std::vector<std::string> parts;
    // A negative share marks an unknown duration.
    if (job.pace.fraction >= 0) parts.push_back(PercentText(job.pace.fraction));
    if (job.pace.framesPerSecond) parts.push_back(FramesPerSecondText(*job.pace.framesPerSecond));
    if (job.pace.speed) parts.push_back(SpeedText(*job.pace.speed));
    line += "; " + job.label;
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? ": " : ", ") + parts[i];
  }
  return line;
}

bool ProgressLineCadence::Due(BatchProgress::Clock::time_point now) {
  if (now < next_) return false;
  // Counted from `now`, not from the missed time, so a late call brings no burst of lines: with 5
  // seconds, a line at 12 makes the next due at 17.
  next_ = now + interval_;
  return true;
}

}  // namespace ozrin
