// Reading and writing property lists, each beside its floor:
// - LoadPropList of lists of about 10 KB, 1 MB and 100 MB beside pugixml
//   reading and parsing the same file (the parser given the options the
//   reader gives it), so that growth shows as well as the cost at one size;
// - LoadPropList of the 1 MB list beside pugixml reading the same file and a
//   plain walk of its tree into nested std::maps of the values, as a reader
//   written in the obvious way over the parser would do, checking nothing;
// - LoadPropListFromBuffer beside pugixml parsing the same bytes in memory;
// - the peak memory of LoadPropList of the 100 MB list beside that of pugixml
//   reading the file into its own tree, each measured in a fresh process of
//   this program (see MeasurePeakInChild) with malloc as an application has it;
// - SavePropList beside a plain write of the same bytes, twice:
//   - without forcing anything to disk on either side: SavePropList with
//     syncToDisk false (print, temporary file, write, rename) beside a new
//     temporary file written in one call and renamed over the target, and
//     beside open, write, close of the target;
//   - forced to disk on both sides: SavePropList as a caller normally runs it
//     beside open, write, fsync, close of the target. The atomic replacement
//     forces the folder to disk as well, after the rename; that second flush
//     counts against SavePropList.
// Both save floors are fair in what they do: they write the same bytes to the
// same path, replacing the old file of the same size (O_TRUNC), as the save
// replaces it by its rename. They are not equal in cost, though: on ext4,
// creating the temporary file and renaming it over the old one (which makes
// the file system start writing the new file out and drop the old one at
// that moment) takes about 1.5x the time of the in-place rewrite with no
// printing at all, so most of what SavePropListNoSync spends above its floor
// is the replacement itself.
//
// Every timed benchmark here allocates and frees megabytes per iteration;
// malloc's thresholds are fixed so that whether those blocks come back as
// fresh, page-faulting memory does not depend on what ran before (glibc
// otherwise moves its mmap and trim thresholds as blocks are freed).
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <qelcore/filesupport/File.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

#include "FloorRatioReporter.h"

namespace {

using qelcore::UString;
using qelcore::filesupport::File;
using qelcore::proplist::PropList;
namespace utils = qelcore::proplist::utils;

// The options the property-list reader gives the parser.
constexpr unsigned int kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype | pugi::parse_embed_pcdata;

// The sizes of the lists read, in KB of their XML form.
constexpr int kSmallList = 10;
constexpr int kMediumList = 1000;
constexpr int kLargeList = 100000;

// A list of about `kilobytes` KB in its XML form: groups of windows and
// settings with every value type, two levels of nesting below the top (50
// groups of 30 settings make 1 MB).
PropList MakeList(int kilobytes) {
  constexpr int kSettingsPerGroup = 30;
  const int settingsCount = kilobytes * 50 * kSettingsPerGroup / 1000;
  PropList list;
  for (int group = 0; group * kSettingsPerGroup < settingsCount; ++group) {
    PropList* settings = list.AddPropList("Group" + std::to_string(group));
    for (int i = 0; i < kSettingsPerGroup && group * kSettingsPerGroup + i < settingsCount; ++i) {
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

UString ToUString(const std::filesystem::path& path) { return qelcore::utility::UTF8ToUTF16(path.string()); }

// A folder of the program's own for the documents, removed at exit.
class Folder {
 public:
  static const std::filesystem::path& Get() {
    static Folder folder;
    return folder.path_;
  }
  ~Folder() { std::filesystem::remove_all(path_); }

 private:
  Folder() {
    char pattern[] = "/tmp/proplist-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    path_ = pattern;
  }
  std::filesystem::path path_;
};

// The document of a list of the given size, written once per run; the list
// itself is kept for the 1 MB document, which the save benchmarks write.
class Document {
 public:
  static const Document& OfSize(int kilobytes) {
    static std::map<int, std::unique_ptr<Document>> documents;
    std::unique_ptr<Document>& document = documents[kilobytes];
    if (!document) document.reset(new Document(kilobytes));
    return *document;
  }

  const PropList& list() const { return list_; }
  const std::string& bytes() const { return bytes_; }
  const std::filesystem::path& path() const { return path_; }
  std::size_t size() const { return size_; }

 private:
  explicit Document(int kilobytes) : path_(Folder::Get() / ("document-" + std::to_string(kilobytes) + ".xml")) {
    PropList list = MakeList(kilobytes);
    utils::SavePropList(File(ToUString(path_)), list);
    size_ = std::filesystem::file_size(path_);
    if (kilobytes == kMediumList) {
      list_ = std::move(list);
      bytes_ = utils::WritePropList(list_);
    }
  }

  std::filesystem::path path_;
  std::size_t size_ = 0;
  PropList list_;
  std::string bytes_;
};

const Document& MediumDocument() { return Document::OfSize(kMediumList); }
std::filesystem::path TargetPath() { return Folder::Get() / "saved.xml"; }

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_LoadPropList(benchmark::State& state) {
  const Document& document = Document::OfSize(static_cast<int>(state.range(0)));
  const UString path = ToUString(document.path());
  for (auto _ : state) {
    PropList list;
    utils::LoadPropList(path, list, 0);
    benchmark::DoNotOptimize(list);
  }
  SetBytes(state, document.size());
}

void BM_LoadFloor_PugixmlLoadFile(benchmark::State& state) {
  const Document& document = Document::OfSize(static_cast<int>(state.range(0)));
  const std::string path = document.path().string();
  for (auto _ : state) {
    pugi::xml_document parsed;
    if (!parsed.load_file(path.c_str(), kParseOptions, pugi::encoding_utf8)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(parsed);
  }
  SetBytes(state, document.size());
}

// The values of a list walked into std::maps, nested as the lists are.
struct WalkedValue;
using WalkedList = std::map<std::string, WalkedValue>;
struct WalkedValue {
  std::variant<bool, int, unsigned int, double, UString, std::string, std::unique_ptr<WalkedList>> value;
};

// Walks the pairs of a parsed <prop.list> into `into`: the key's text, then
// the value by its element's name, numbers converted, ustrings made UTF-16.
void WalkList(pugi::xml_node list, WalkedList& into) {
  for (const pugi::xml_node pair : list.children("prop.pair")) {
    const pugi::xml_node key = pair.child("key");
    const pugi::xml_node element = key.next_sibling();
    const std::string_view name = element.name();
    const char* text = element.child_value();
    WalkedValue& walked = into[key.child_value()];
    if (name == "int") {
      if (std::string_view(element.attribute("type").value()) == "signed")
        walked.value = static_cast<int>(std::strtol(text, nullptr, 10));
      else
        walked.value = static_cast<unsigned int>(std::strtoul(text, nullptr, 10));
    } else if (name == "float") {
      walked.value = std::strtod(text, nullptr);
    } else if (name == "ustring") {
      walked.value = qelcore::utility::UTF8ToUTF16(text);
    } else if (name == "string") {
      walked.value = std::string(text);
    } else if (name == "true" || name == "false") {
      walked.value = name == "true";
    } else if (name == "prop.list") {
      auto nested = std::make_unique<WalkedList>();
      WalkList(element, *nested);
      walked.value = std::move(nested);
    }
  }
}

void BM_LoadFloor_PugixmlLoadFileAndWalk(benchmark::State& state) {
  const Document& document = Document::OfSize(static_cast<int>(state.range(0)));
  const std::string path = document.path().string();
  for (auto _ : state) {
    pugi::xml_document parsed;
    if (!parsed.load_file(path.c_str(), kParseOptions, pugi::encoding_utf8)) state.SkipWithError("parse failed");
    WalkedList list;
    WalkList(parsed.child("prop.map").child("prop.list"), list);
    if (list.empty()) state.SkipWithError("walked nothing");
    benchmark::DoNotOptimize(list);
  }
  SetBytes(state, document.size());
}

void BM_LoadPropListFromBuffer(benchmark::State& state) {
  const std::string& bytes = MediumDocument().bytes();
  for (auto _ : state) {
    PropList list;
    utils::LoadPropListFromBuffer(bytes, list);
    benchmark::DoNotOptimize(list);
  }
  SetBytes(state, bytes.size());
}

void BM_LoadFromBufferFloor_PugixmlParse(benchmark::State& state) {
  const std::string& bytes = MediumDocument().bytes();
  for (auto _ : state) {
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_utf8))
      state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document);
  }
  SetBytes(state, bytes.size());
}

// Peak memory. A child process (this program, started anew with
// kPeakMemoryFlag) reads the document once and reports how far its resident
// set rose above what it was just before.
constexpr std::string_view kPeakMemoryFlag = "--peak-memory-of=";

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), or -1.
long StatusKiB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, field.size(), field) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  }
  return -1;
}

// The child's side: `what` is "load:<path>" (LoadPropList) or "floor:<path>"
// (pugixml's load_file). Prints the rise of the peak in KiB.
int ReportPeakOf(std::string_view what) {
  const bool load = what.substr(0, 5) == "load:";
  const std::string path(what.substr(what.find(':') + 1));
  {
    // The peak starts again from the resident set of now.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
  }
  const long before = StatusKiB("VmRSS:");
  if (load) {
    PropList list;
    utils::LoadPropList(ToUString(path), list, 0);
    benchmark::DoNotOptimize(list);
  } else {
    pugi::xml_document document;
    if (!document.load_file(path.c_str(), kParseOptions, pugi::encoding_utf8)) return 1;
    benchmark::DoNotOptimize(document);
  }
  std::printf("%ld\n", StatusKiB("VmHWM:") - before);
  return 0;
}

// The parent's side: runs the child and returns the rise it reports in bytes, or -1.
double MeasurePeakInChild(const std::string& what) {
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
  const std::string command = std::string("'") + self + "' '" + std::string(kPeakMemoryFlag) + what + "'";
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) return -1;
  long kib = -1;
  if (std::fscanf(child, "%ld", &kib) != 1) kib = -1;
  if (::pclose(child) != 0 || kib < 0) return -1;
  return static_cast<double>(kib) * 1024;
}

void PeakMemory(benchmark::State& state, const char* mode) {
  const Document& document = Document::OfSize(static_cast<int>(state.range(0)));
  double peak = -1;
  for (auto _ : state) peak = MeasurePeakInChild(std::string(mode) + ":" + document.path().string());
  if (peak < 0) state.SkipWithError("the child process did not report its peak");
  state.counters["peak_bytes"] = benchmark::Counter(peak, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void BM_PeakMemory_LoadPropList(benchmark::State& state) { PeakMemory(state, "load"); }
void BM_PeakMemoryFloor_PugixmlLoadFile(benchmark::State& state) { PeakMemory(state, "floor"); }

void BM_SavePropList(benchmark::State& state) {
  const File target(ToUString(TargetPath()));
  for (auto _ : state) utils::SavePropList(target, MediumDocument().list());
  SetBytes(state, MediumDocument().bytes().size());
}

void BM_SavePropListNoSync(benchmark::State& state) {
  const File target(ToUString(TargetPath()));
  for (auto _ : state) utils::SavePropList(target, MediumDocument().list(), false);
  SetBytes(state, MediumDocument().bytes().size());
}

// Writes the document over the target in one call, then optionally forces it to disk.
void WriteFloor(benchmark::State& state, bool syncToDisk) {
  const std::string path = TargetPath().string();
  const std::string& bytes = MediumDocument().bytes();
  for (auto _ : state) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        (syncToDisk && ::fsync(file) != 0) || ::close(file) != 0)
      state.SkipWithError("write failed");
  }
  SetBytes(state, bytes.size());
}

void BM_SaveFloor_WriteAndSync(benchmark::State& state) { WriteFloor(state, true); }
void BM_SaveNoSyncFloor_PlainWrite(benchmark::State& state) { WriteFloor(state, false); }

// Writes the document into a new temporary file beside the target in one call
// and renames it over the target: the replacement a hand-written save does.
void BM_SaveNoSyncFloor_TemporaryAndRename(benchmark::State& state) {
  const std::string path = TargetPath().string();
  const std::string temporary = path + ".tmp";
  const std::string& bytes = MediumDocument().bytes();
  for (auto _ : state) {
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::close(file) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0)
      state.SkipWithError("write failed");
  }
  SetBytes(state, bytes.size());
}

void ListSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("KB")->Unit(benchmark::kMicrosecond);
  for (const int kilobytes : {kSmallList, kMediumList, kLargeList}) benchmark->Arg(kilobytes);
}

BENCHMARK(BM_LoadPropList)->Apply(ListSizes);
BENCHMARK(BM_LoadFloor_PugixmlLoadFile)->Apply(ListSizes);
BENCHMARK(BM_LoadFloor_PugixmlLoadFileAndWalk)->ArgName("KB")->Arg(kMediumList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPropListFromBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFromBufferFloor_PugixmlParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakMemory_LoadPropList)->ArgName("KB")->Arg(kLargeList)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryFloor_PugixmlLoadFile)
    ->ArgName("KB")
    ->Arg(kLargeList)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePropListNoSync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveNoSyncFloor_PlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveNoSyncFloor_TemporaryAndRename)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePropList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveFloor_WriteAndSync)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]).substr(0, kPeakMemoryFlag.size()) == kPeakMemoryFlag)
    return ReportPeakOf(std::string_view(argv[1]).substr(kPeakMemoryFlag.size()));
  constexpr int kMallocThreshold = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kMallocThreshold);
  mallopt(M_TRIM_THRESHOLD, kMallocThreshold);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<ozr::bench::FloorRatioReporter::Pair> pairs;
  for (const int kilobytes : {kSmallList, kMediumList, kLargeList}) {
    const std::string arg = "/KB:" + std::to_string(kilobytes);
    pairs.emplace_back("BM_LoadPropList" + arg, "BM_LoadFloor_PugixmlLoadFile" + arg);
  }
  const std::string medium = "/KB:" + std::to_string(kMediumList);
  pairs.emplace_back("BM_LoadPropList" + medium, "BM_LoadFloor_PugixmlLoadFileAndWalk" + medium);
  pairs.emplace_back("BM_LoadPropListFromBuffer", "BM_LoadFromBufferFloor_PugixmlParse");
  const std::string large = "/KB:" + std::to_string(kLargeList) + "/iterations:1";
  pairs.emplace_back("BM_PeakMemory_LoadPropList" + large, "BM_PeakMemoryFloor_PugixmlLoadFile" + large, "peak_bytes");
  pairs.emplace_back("BM_SavePropListNoSync", "BM_SaveNoSyncFloor_TemporaryAndRename");
  pairs.emplace_back("BM_SavePropListNoSync", "BM_SaveNoSyncFloor_PlainWrite");
  pairs.emplace_back("BM_SavePropList", "BM_SaveFloor_WriteAndSync");
  ozr::bench::FloorRatioReporter reporter(pairs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
