// GetSummaryString beside its floor, the same fold written as a plain linear
// scan of the distinct names found so far: on 100,000 names of which 1,000 are
// distinct, and on short lists where the scan is at its best. Both take their
// list by value and build the same text.

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <ozr/foundation/OZRStringUtils.h>
#include <qelcore/utility/UTF16StringStream.h>
#include <qelcore/utility/Unicode.h>

#include "FloorRatioReporter.h"

namespace {

using qelcore::UString;

// `count` clip names drawn from `distinct` different ones, in a fixed order.
std::vector<UString> MakeNames(std::int64_t count, std::int64_t distinct) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int64_t> pick(0, distinct - 1);
  std::vector<UString> names;
  names.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    // Every distinct name appears at least once.
    const std::int64_t name = i < distinct ? i : pick(random);
    names.push_back(qelcore::utility::AsciiToUTF16("Interview_" + std::to_string(name) + ".mov"));
  }
  return names;
}

UString LinearScanSummary(std::vector<UString> items) {
  std::vector<std::pair<const UString*, std::uint32_t>> entries;
  for (const UString& item : items) {
    bool found = false;
    for (auto& entry : entries) {
      if (*entry.first == item) {
        ++entry.second;
        found = true;
        break;
      }
    }
    if (!found) entries.emplace_back(&item, 1);
  }
  UString summary;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) summary += u", ";
    summary += *entries[i].first;
    if (entries[i].second > 1) {
      summary += u'(';
      summary += (qelcore::utility::UTF16StringStream() << entries[i].second).str();
      summary += u')';
    }
  }
  return summary;
}

void BM_GetSummaryString(benchmark::State& state) {
  const std::vector<UString> names = MakeNames(state.range(0), state.range(1));
  if (OZR::foundation::AppUtils::StringUtils::GetSummaryString(names) != LinearScanSummary(names))
    state.SkipWithError("the two folds disagree");
  for (auto _ : state) benchmark::DoNotOptimize(OZR::foundation::AppUtils::StringUtils::GetSummaryString(names));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LinearScanFloor(benchmark::State& state) {
  const std::vector<UString> names = MakeNames(state.range(0), state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(LinearScanSummary(names));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// {names, distinct}
const std::vector<std::pair<int, int>> kSizes = {{100000, 1000}, {1000, 100}, {100, 20}, {10, 10},
                                                 {10, 3},        {5, 5},      {5, 2},    {1, 1}};

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"names", "distinct"});
  for (const auto& [count, distinct] : kSizes) benchmark->Args({count, distinct});
}

BENCHMARK(BM_GetSummaryString)->Apply(Sizes);
BENCHMARK(BM_LinearScanFloor)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<ozr::bench::FloorRatioReporter::Pair> pairs;
  for (const auto& [count, distinct] : kSizes) {
    const std::string args = "/names:" + std::to_string(count) + "/distinct:" + std::to_string(distinct);
    pairs.emplace_back("BM_GetSummaryString" + args, "BM_LinearScanFloor" + args);
  }
  ozr::bench::FloorRatioReporter reporter(pairs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
