// Reading and writing a property list of about 1 MB, each beside its floor:
// LoadPropList beside pugixml reading and parsing the same file,
// LoadPropListFromBuffer beside pugixml parsing the same bytes in memory (the
// parser given the options the reader gives it), and SavePropList beside a
// plain write of the same bytes, twice:
// - without forcing anything to disk on either side: SavePropList with
//   syncToDisk false (print, temporary file, write, rename) beside open, write,
//   close of the target;
// - forced to disk on both sides: SavePropList as a caller normally runs it
//   beside open, write, fsync, close of the target. The atomic replacement
//   forces the folder to disk as well, after the rename; that second flush
//   counts against SavePropList.
// Both save floors are fair in what they do: they write the same bytes to the
// same path, replacing the old file of the same size (O_TRUNC), as the save
// replaces it by its rename. They are not equal in cost, though: on ext4,
// creating the temporary file and renaming it over the old one (which makes
// the file system start writing the new file out and drop the old one at
// that moment) takes about 1.5x the time of the in-place rewrite with no
// printing at all, so most of what SavePropListNoSync spends above its floor
// is the replacement itself.
//
// Every benchmark here allocates and frees megabytes per iteration; malloc's
// thresholds are fixed so that whether those blocks come back as fresh,
// page-faulting memory does not depend on what ran before (glibc otherwise
// moves its mmap and trim thresholds as blocks are freed).
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <qelcore/filesupport/File.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

namespace {

using qelcore::UString;
using qelcore::filesupport::File;
using qelcore::proplist::PropList;
namespace utils = qelcore::proplist::utils;

// The options the property-list reader gives the parser.
constexpr unsigned int kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype | pugi::parse_embed_pcdata;

// A list of about 1 MB in its XML form: groups of windows and settings with
// every value type, two levels of nesting below the top.
PropList MakeList() {
  PropList list;
  for (int group = 0; group < 50; ++group) {
    PropList* settings = list.AddPropList("Group" + std::to_string(group));
    for (int i = 0; i < 30; ++i) {
      const std::string n = std::to_string(i);
      settings->SetBool("Enabled" + n, i % 2 == 0);
      settings->SetInt("Offset" + n, -1000 * i - group);
      settings->SetUInt("Flags" + n, 0x80000000u + static_cast<unsigned int>(i));
      settings->SetDouble("Ratio" + n, 1.0 / (i + 3));
      settings->SetString("Path" + n, u"/home/user/Movies/Caf\u00e9 project/clip " + qelcore::utility::AsciiToUTF16(n));
      settings->SetUTF8String("Id" + n, "preset-" + n + "-" + std::to_string(group));
      if (i % 10 == 0) {
        PropList* window = settings->AddPropList("Window" + n);
        for (const char* edge : {"Left", "Top", "Right", "Bottom"}) window->SetInt(edge, i * 10);
      }
    }
  }
  return list;
}

class Fixture {
 public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }

  const PropList& list() const { return list_; }
  const std::string& bytes() const { return bytes_; }
  const std::filesystem::path& documentPath() const { return documentPath_; }
  const std::filesystem::path& targetPath() const { return targetPath_; }

  ~Fixture() { std::filesystem::remove_all(folder_); }

 private:
  Fixture() : list_(MakeList()), bytes_(utils::WritePropList(list_)) {
    char pattern[] = "/tmp/proplist-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder_ = pattern;
    documentPath_ = folder_ / "document.xml";
    targetPath_ = folder_ / "saved.xml";
    utils::SavePropList(File(UString(qelcore::utility::UTF8ToUTF16(documentPath_.string()))), list_);
  }

  PropList list_;
  std::string bytes_;
  std::filesystem::path folder_;
  std::filesystem::path documentPath_;
  std::filesystem::path targetPath_;
};

UString ToUString(const std::filesystem::path& path) { return qelcore::utility::UTF8ToUTF16(path.string()); }

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Fixture::Get().bytes().size()));
}

void BM_LoadPropList(benchmark::State& state) {
  const UString path = ToUString(Fixture::Get().documentPath());
  for (auto _ : state) {
    PropList list;
    utils::LoadPropList(path, list, 0);
    benchmark::DoNotOptimize(list);
  }
  SetBytes(state);
}

void BM_LoadFloor_PugixmlLoadFile(benchmark::State& state) {
  const std::string path = Fixture::Get().documentPath().string();
  for (auto _ : state) {
    pugi::xml_document document;
    if (!document.load_file(path.c_str(), kParseOptions, pugi::encoding_utf8)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document);
  }
  SetBytes(state);
}

void BM_LoadPropListFromBuffer(benchmark::State& state) {
  const std::string& bytes = Fixture::Get().bytes();
  for (auto _ : state) {
    PropList list;
    utils::LoadPropListFromBuffer(bytes, list);
    benchmark::DoNotOptimize(list);
  }
  SetBytes(state);
}

void BM_LoadFromBufferFloor_PugixmlParse(benchmark::State& state) {
  const std::string& bytes = Fixture::Get().bytes();
  for (auto _ : state) {
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_utf8))
      state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document);
  }
  SetBytes(state);
}

void BM_SavePropList(benchmark::State& state) {
  const File target(ToUString(Fixture::Get().targetPath()));
  for (auto _ : state) utils::SavePropList(target, Fixture::Get().list());
  SetBytes(state);
}

void BM_SavePropListNoSync(benchmark::State& state) {
  const File target(ToUString(Fixture::Get().targetPath()));
  for (auto _ : state) utils::SavePropList(target, Fixture::Get().list(), false);
  SetBytes(state);
}

// Writes the document over the target in one call, then optionally forces it to disk.
void WriteFloor(benchmark::State& state, bool syncToDisk) {
  const std::string path = Fixture::Get().targetPath().string();
  const std::string& bytes = Fixture::Get().bytes();
  for (auto _ : state) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        (syncToDisk && ::fsync(file) != 0) || ::close(file) != 0)
      state.SkipWithError("write failed");
  }
  SetBytes(state);
}

void BM_SaveFloor_WriteAndSync(benchmark::State& state) { WriteFloor(state, true); }
void BM_SaveNoSyncFloor_PlainWrite(benchmark::State& state) { WriteFloor(state, false); }

BENCHMARK(BM_LoadPropList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFloor_PugixmlLoadFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPropListFromBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFromBufferFloor_PugixmlParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePropListNoSync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveNoSyncFloor_PlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePropList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveFloor_WriteAndSync)->Unit(benchmark::kMicrosecond);

// Prints, after the usual table, each benchmark's time over its floor's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark.
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration ? !times_.count(name) : run.aggregate_name == "median")
        times_[name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_LoadPropList", "BM_LoadFloor_PugixmlLoadFile"},
        {"BM_LoadPropListFromBuffer", "BM_LoadFromBufferFloor_PugixmlParse"},
        {"BM_SavePropListNoSync", "BM_SaveNoSyncFloor_PlainWrite"},
        {"BM_SavePropList", "BM_SaveFloor_WriteAndSync"},
    };
    std::printf("\nDocument: %zu bytes\n", Fixture::Get().bytes().size());
    for (const auto& [measured, floor] : pairs) {
      if (times_.count(measured) && times_.count(floor))
        std::printf("%-28s %6.2fx  %s\n", measured, times_[measured] / times_[floor], floor);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  constexpr int kMallocThreshold = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kMallocThreshold);
  mallopt(M_TRIM_THRESHOLD, kMallocThreshold);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
