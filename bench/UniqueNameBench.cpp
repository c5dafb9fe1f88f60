// GenerateAutomaticFileName in a folder where the output name and its first
// numbered forms are taken on disk: with n taken names (clip.mp4, clip_1.mp4
// ... clip_<n-1>.mp4) the call rejects n candidates and returns clip_<n>.mp4.
// Its floor is the status call of the same n + 1 candidate paths, already in
// the file system's encoding. Run with n = 10, 100, 1,000 and 10,000 to show
// the cost linear in the number of taken names; a second variant has one name
// claimed in the names set, so that every candidate is also lower-cased and
// looked up. The floor does not lower-case.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPathUtils.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <ozr/foundation/OZRPreferences.h>
#include <qelcore/utility/Unicode.h>

#include "FloorRatioReporter.h"

namespace {

namespace fs = std::filesystem;
using OZR::foundation::AppUtils::PathUtils::UniqueName;
using qelcore::UString;

constexpr int kTakenCounts[] = {10, 100, 1000, 10000};

// The name of candidate n: clip.mp4, then clip_<n>.mp4.
std::string CandidateName(int n) { return n == 0 ? "clip.mp4" : "clip_" + std::to_string(n) + ".mp4"; }

// A temporary HOME (so the preferences the call reads live there) with one
// folder per taken count, each holding the source and the taken names.
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }

  fs::path Folder(int taken) const { return root_ / ("taken" + std::to_string(taken)); }

  ~Fixture() {
    OZR::foundation::Terminate();
    fs::remove_all(root_);
  }

 private:
  Fixture() {
    char pattern[] = "/tmp/unique-name-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "home");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
      ::unsetenv(name);
    OZR::foundation::InitQELCore();
    OZR::foundation::Initialize();
    qelcore::proplist::PropList& prefs = *OZR::foundation::CPreferences::GetInstance().mAppPrefs;
    prefs.SetBool(OZR::foundation::kUseOutputFilePath, false);
    prefs.SetBool(OZR::foundation::kIncrementOutputFilePath, true);

    for (const int taken : kTakenCounts) {
      const fs::path folder = Folder(taken);
      fs::create_directories(folder);
      std::ofstream(folder / "clip.mov").put('x');
      for (int n = 0; n < taken; ++n) std::ofstream(folder / CandidateName(n)).put('x');
    }
    // Let the new entries reach the disk before anything is timed.
    ::sync();
  }

  fs::path root_;
};

void RunGenerate(benchmark::State& state, bool withClaimedName) {
  const int taken = static_cast<int>(state.range(0));
  const fs::path folder = Fixture::Get().Folder(taken);
  const UString source = qelcore::utility::UTF8ToUTF16((folder / "clip.mov").string());
  const UString expected = qelcore::utility::UTF8ToUTF16((folder / CandidateName(taken)).string());
  UniqueName::ClearNamesSet();
  if (withClaimedName) UniqueName::AddName(qelcore::utility::UTF8ToUTF16((folder / "other.mp4").string()));
  for (auto _ : state) {
    const UString path = UniqueName::GenerateAutomaticFileName(source, u"mp4", {}, {}, {}, {});
    if (path != expected) state.SkipWithError("unexpected path");
    benchmark::DoNotOptimize(path);
  }
  UniqueName::ClearNamesSet();
  state.SetItemsProcessed(state.iterations() * (taken + 1));
}

void BM_GenerateAutomaticFileName(benchmark::State& state) { RunGenerate(state, false); }
void BM_GenerateAutomaticFileName_ClaimedName(benchmark::State& state) { RunGenerate(state, true); }

void BM_Floor_StatCandidates(benchmark::State& state) {
  const int taken = static_cast<int>(state.range(0));
  const fs::path folder = Fixture::Get().Folder(taken);
  std::vector<std::string> candidates;
  for (int n = 0; n <= taken; ++n) candidates.push_back((folder / CandidateName(n)).string());
  for (auto _ : state) {
    int found = 0;
    for (const std::string& candidate : candidates) {
      struct stat status;
      found += ::lstat(candidate.c_str(), &status) == 0;
    }
    if (found != taken) state.SkipWithError("unexpected files");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * (taken + 1));
}

void TakenCounts(benchmark::internal::Benchmark* benchmark) {
  for (const int taken : kTakenCounts) benchmark->Arg(taken);
  // Run with --benchmark_repetitions for medians: the status calls share the
  // machine's file system.
  benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_GenerateAutomaticFileName)->Apply(TakenCounts);
BENCHMARK(BM_GenerateAutomaticFileName_ClaimedName)->Apply(TakenCounts);
BENCHMARK(BM_Floor_StatCandidates)->Apply(TakenCounts);

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of the measured calls and of the floor are interleaved, so
  // that a change in the machine's load during the run falls on both alike. A
  // flag given on the command line comes later and wins.
  std::vector<char*> arguments(argv, argv + argc);
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleaving);
  int argumentCount = static_cast<int>(arguments.size());
  benchmark::Initialize(&argumentCount, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(argumentCount, arguments.data())) return 1;
  Fixture::Get();
  std::vector<ozr::bench::FloorRatioReporter::Pair> pairs;
  for (const char* measured : {"BM_GenerateAutomaticFileName", "BM_GenerateAutomaticFileName_ClaimedName"}) {
    for (const int taken : kTakenCounts) {
      const std::string arg = "/" + std::to_string(taken);
      pairs.emplace_back(measured + arg, "BM_Floor_StatCandidates" + arg);
    }
  }
  ozr::bench::FloorRatioReporter reporter(pairs);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Linear cost: the time per taken name stays flat as the count grows.
  std::printf("\nTime per taken name (ns):\n");
  for (const char* name :
       {"BM_GenerateAutomaticFileName", "BM_GenerateAutomaticFileName_ClaimedName", "BM_Floor_StatCandidates"}) {
    std::printf("%-42s", name);
    for (const int taken : kTakenCounts) {
      if (const auto time = reporter.Time(name + ("/" + std::to_string(taken))))
        std::printf("  n=%-6d %6.1f", taken, *time * 1000.0 / (taken + 1));
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
