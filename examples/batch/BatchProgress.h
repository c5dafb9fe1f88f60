#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qelcore/threads/Mutex.h>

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

  // A job's own pace: nothing until kFirstPaceAfter has passed between its
  // first report and its latest.
  static constexpr std::chrono::seconds kFirstPaceAfter{1};

  struct Pace {
    float fraction = -1;                    // the job's own share done, 0 to 1; -1 while its duration is not known
    std::optional<double> framesPerSecond;  // pictures encoded a second; none for sound only
    std::optional<double> speed;            // seconds of the source encoded a second
  };

  // Job `index` (from 0) has encoded `encodedSeconds` of a source lasting
  // `totalSeconds` (0: it does not say, as a pipe), and `frames` pictures, at
  // `now`; its first report tells when it began.
  void Update(unsigned index, double encodedSeconds, double totalSeconds, std::uint64_t frames = 0,
              Clock::time_point now = Clock::now());
  // Job `index` has ended.
  void End(unsigned index);

  // The share of the batch done, 0 to 1.
  float Fraction() const;

  // Seconds left at `now` when `fraction` of the batch is done; nothing while
  // it is too early to say.
  std::optional<double> SecondsLeft(float fraction, Clock::time_point now) const;

  // Job `index`'s share and pace as of its latest report.
  Pace JobPace(unsigned index) const;

 private:
  struct Job {
    double size = 0;
    double encoded = 0;
    double duration = 0;  // 0 while not known
    bool ended = false;
    std::uint64_t frames = 0;
    bool begun = false;  // reported at least once
    Clock::time_point began, lastReport;
  };

  mutable qelcore::threads::Mutex mutex_;
  std::vector<Job> jobs_ QEL_GUARDED_BY(mutex_);
  const Clock::time_point started_;
};

// The description line of a job with its speed and the time left, each when
// known: "Encoding clip.mov (2 of 5) at 2.5x, about 00:01:20 left"; the job's
// own text when neither is.
std::string DescriptionWithTimeLeft(const std::string& jobDescription, std::optional<double> secondsLeft,
                                    std::optional<double> speed = std::nullopt);

// The dialog's description of the files in hand, each label as "clip.mov (2 of
// 5)": one file as DescriptionWithTimeLeft says; several counted, so that the
// time left always fits: "Encoding 3 files, about 00:01:20 left" (no speed,
// as no one speed is theirs). Empty for none.
std::string DialogDescription(const std::vector<std::string>& labels, std::optional<double> speed,
                              std::optional<double> secondsLeft);

// A job in hand as the progress line names it.
struct JobInHand {
  std::string label;  // "clip.mov (2 of 5)"
  BatchProgress::Pace pace;
};

// The progress line printed while the dialog shows nowhere, each part left out
// while it is not known: "45% of the batch, about 00:01:20 left; clip.mov (2 of
// 5): 30%, 48.2 fps, 1.9x", a part for each job in hand. Shares are whole
// percents rounded down; frames a second have one decimal place below 100,
// none from 100; speeds have one decimal place, two below 1 ("0.46x").
std::string ProgressLine(float fraction, std::optional<double> secondsLeft, const std::vector<JobInHand>& jobs);

// When the next progress line is due: kInterval after the batch began, then
// kInterval after the last line, however often it is asked; a line is never
// due twice for one time. Not thread-safe: its owner serialises the calls.
class ProgressLineCadence {
 public:
  static constexpr std::chrono::seconds kInterval{5};

  ProgressLineCadence(BatchProgress::Clock::time_point began, BatchProgress::Clock::duration interval = kInterval)
      : interval_(interval), next_(began + interval) {}

  // Whether a line is due at `now`; when it is, the next is due an interval on.
  bool Due(BatchProgress::Clock::time_point now);

 private:
  const BatchProgress::Clock::duration interval_;
  BatchProgress::Clock::time_point next_;
};

}  // namespace ozrin
