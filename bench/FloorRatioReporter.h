#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace ozr::bench {

// The console report, followed by each measured benchmark's time over the
// time of its floor from the same run, for the named pairs of runs (the run's
// name as the console shows it, without an aggregate's suffix:
// "BM_Work/1000", "BM_Send/real_time/threads:4"). With repetitions the
// medians are compared. Every benchmark program ends with these lines, one a
// pair, in one form: "<measured>  <ratio>x  <floor>", followed by the
// counter's name in parentheses for a pair compared by a counter.
class FloorRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Two runs compared by time, or by a counter of theirs when one is named.
  struct Pair {
    Pair(std::string measured, std::string floor, std::string counter = {})
        : measured(std::move(measured)), floor(std::move(floor)), counter(std::move(counter)) {}
    std::string measured;
    std::string floor;
    std::string counter;
  };

  explicit FloorRatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times_[run.run_name.str()] = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters) counters_[run.run_name.str() + "@" + name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n");
    for (const Pair& pair : pairs_) {
      const std::optional<double> measured = pair.counter.empty() ? Time(pair.measured) : Counter(pair.measured, pair.counter);
      const std::optional<double> floor = pair.counter.empty() ? Time(pair.floor) : Counter(pair.floor, pair.counter);
      const std::string suffix = pair.counter.empty() ? "" : " (" + pair.counter + ")";
      if (measured && floor)
        std::printf("%-48s %6.2fx  %s%s\n", pair.measured.c_str(), *measured / *floor, pair.floor.c_str(),
                    suffix.c_str());
    }
  }

  // The adjusted real time of a run, in the unit the run was reported in.
  std::optional<double> Time(const std::string& name) const {
    const auto found = times_.find(name);
    if (found == times_.end()) return std::nullopt;
    return found->second;
  }

  // A counter of a run (of its median with repetitions).
  std::optional<double> Counter(const std::string& name, const std::string& counter) const {
    const auto found = counters_.find(name + "@" + counter);
    if (found == counters_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> times_;
  std::map<std::string, double> counters_;
};

}  // namespace ozr::bench
