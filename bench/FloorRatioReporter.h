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
// time of its floor from the same run, for the named pairs of runs (function
// name and arguments, "BM_Work/1000"). With repetitions the medians are
// compared.
class FloorRatioReporter : public benchmark::ConsoleReporter {
 public:
  using Pair = std::pair<std::string, std::string>;  // measured, floor

  explicit FloorRatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string& args = run.run_name.args;
      times_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n");
    for (const auto& [measured, floor] : pairs_) {
      const std::optional<double> measuredTime = Time(measured);
      const std::optional<double> floorTime = Time(floor);
      if (measuredTime && floorTime)
        std::printf("%-48s %6.2fx  %s\n", measured.c_str(), *measuredTime / *floorTime, floor.c_str());
    }
  }

  // The adjusted real time of a run, in the unit the run was reported in.
  std::optional<double> Time(const std::string& name) const {
    const auto found = times_.find(name);
    if (found == times_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> times_;
};

}  // namespace ozr::bench
