// The cost of one encoding-log record beside its floors: the same bytes
// appended by hand with open(O_APPEND | O_CREAT | O_NONBLOCK), one write and
// close, in three forms: plain (AppendFloor), seeking to the end first as a
// simple hand-written log does (SeekAppendFloor), and asking the open file's
// type as the log does to refuse a FIFO or a device (CheckedAppendFloor).
//
// Run: build/default/bench/logfile_bench. The pairs:
//   WriteToLog/<size>/real_time           over each floor at <size> (time per record)
//   WriteToLogStamped/<size>/real_time    over StampedAppendFloor/<size>/real_time, the seeking
//                                         floor that also formats the stamp with one strftime
//   WriteToLog/1024/real_time/threads:8   items_per_second over AppendFloor's (total rate, at
//                                         least 1x), and cpu_us_per_record over the single
//                                         thread's (the CPU of the whole process per record);
//                                         the checked floor from 8 threads shows what the
//                                         system calls alone cost per record when 8 threads
//                                         append to one file at once
//   WriteToBothLogs/1024/real_time/threads:8  items_per_second and cpu_us_per_record over the
//                                         single thread's, for records sent to both logs
// <size> is the length of the log before the run: 1 KB and 1 GB (a sparse
// file), to show that the cost does not grow with the log.
// The program works in a temporary HOME of its own and removes it at the end.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include <ozr/foundation/OZRLogFile.h>
#include <qelcore/utility/Unicode.h>

#include "FloorRatioReporter.h"

namespace {

using OZR::foundation::LogFile;
using OZR::foundation::UString;

// 60 code units, the length of a typical encoding message.
const UString kText(u"Encoded clip_0001.mov with preset H.264 1080p into outs.mp4.");
static_assert(sizeof(u"Encoded clip_0001.mov with preset H.264 1080p into outs.mp4.") / sizeof(char16_t) - 1 == 60);

constexpr char kTimeFormat[] = "%m/%d/%Y %I:%M:%S %p";
constexpr long long kExistingLogSizes[] = {1024, 1LL << 30};

void AppendUTF16LE(std::string& bytes, std::u16string_view text) {
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
}

// The bytes of the record: CR LF, the stamp and " : " when `stampLength` is
// not 0 (its place is filled by the floor), and the text, UTF-16LE.
std::string RecordBytes(std::size_t stampLength) {
  std::string bytes;
  AppendUTF16LE(bytes, u"\r\n");
  if (stampLength != 0) {
    bytes.append(2 * stampLength, '\0');
    AppendUTF16LE(bytes, u" : ");
  }
  AppendUTF16LE(bytes, kText);
  return bytes;
}

std::string LogPath() { return qelcore::utility::UTF16ToUTF8(LogFile::GetInstance()->GetLogFilePath()).c_str(); }

// Runs before the writer threads start: the log is emptied, then given the
// run's length as a hole (clearing takes no lock).
void StartWithExistingLog(const benchmark::State& state) {
  LogFile::GetInstance()->ClearLog();
  if (::truncate(LogPath().c_str(), state.range(0)) != 0) std::abort();
}

// CPU time of the whole process, in microseconds.
double ProcessCpuMicroseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return 1e6 * static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Runs `record` once per iteration and reports the records' rate and the
// process's CPU per record (set by the first thread for all threads).
template <typename Record>
void RunRecords(benchmark::State& state, const Record& record) {
  const double cpuAtStart = state.thread_index() == 0 ? ProcessCpuMicroseconds() : 0;
  for (auto _ : state) record();
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0)
    state.counters["cpu_us_per_record"] =
        (ProcessCpuMicroseconds() - cpuAtStart) / static_cast<double>(state.iterations() * state.threads());
}

// How a floor reaches the end of the log and makes sure of what it writes to.
enum class FloorAppend {
  // O_APPEND alone.
  kPlain,
  // Seeks to the end before writing, as a plain hand-written log does.
  kSeekToEnd,
  // Refuses what is no regular file as the log does: opens without waiting,
  // then asks the open file's type.
  kCheckType,
};

// The floor appends to the encoding log itself, so that both walk the same
// path.
void AppendBytes(benchmark::State& state, const std::string& path, const std::string& bytes, FloorAppend how) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  struct statx status {};
  if (descriptor < 0 ||
      (how == FloorAppend::kCheckType &&
       (::statx(descriptor, "", AT_EMPTY_PATH, STATX_TYPE, &status) != 0 || !S_ISREG(status.stx_mode))) ||
      (how == FloorAppend::kSeekToEnd && ::lseek(descriptor, 0, SEEK_END) < 0) ||
      ::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    state.SkipWithError("the floor cannot append to its file");
  ::close(descriptor);
}

template <FloorAppend how>
void AppendFloor(benchmark::State& state) {
  const std::string bytes = RecordBytes(0);
  const std::string path = LogPath();
  RunRecords(state, [&] { AppendBytes(state, path, bytes, how); });
}

// The seeking floor plus one strftime of the stamp, widened into the record's
// bytes.
void StampedAppendFloor(benchmark::State& state) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[64];
  const std::size_t stampLength = std::strftime(stamp, sizeof stamp, kTimeFormat, &local);
  std::string bytes = RecordBytes(stampLength);
  const std::string path = LogPath();
  RunRecords(state, [&] {
    const std::size_t length = std::strftime(stamp, sizeof stamp, kTimeFormat, &local);
    for (std::size_t i = 0; i < length; ++i) bytes[4 + 2 * i] = stamp[i];
    AppendBytes(state, path, bytes, FloorAppend::kSeekToEnd);
  });
}

void WriteToLog(benchmark::State& state) {
  LogFile* log = LogFile::GetInstance();
  RunRecords(state, [&] { log->WriteToLog(kText, false, LogFile::kLogToEncodingLog, 0); });
}

void WriteToLogStamped(benchmark::State& state) {
  LogFile* log = LogFile::GetInstance();
  RunRecords(state, [&] { log->WriteToLog(kText, true, LogFile::kLogToEncodingLog, 0); });
}

// A record sent to both logs, which goes to the encoding log, then to the
// error log.
void WriteToBothLogs(benchmark::State& state) {
  LogFile* log = LogFile::GetInstance();
  RunRecords(state, [&] { log->WriteToLog(kText, false, LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0); });
}

void ExistingLogSizes(benchmark::internal::Benchmark* benchmark) {
  for (const long long size : kExistingLogSizes) benchmark->Arg(size);
  benchmark->Setup(StartWithExistingLog)->UseRealTime();
}

BENCHMARK(AppendFloor<FloorAppend::kPlain>)->Name("AppendFloor")->Apply(ExistingLogSizes);
BENCHMARK(AppendFloor<FloorAppend::kSeekToEnd>)->Name("SeekAppendFloor")->Apply(ExistingLogSizes);
BENCHMARK(AppendFloor<FloorAppend::kCheckType>)->Name("CheckedAppendFloor")->Apply(ExistingLogSizes);
BENCHMARK(AppendFloor<FloorAppend::kCheckType>)
    ->Name("CheckedAppendFloor")
    ->Arg(1024)
    ->Setup(StartWithExistingLog)
    ->UseRealTime()
    ->Threads(8);
BENCHMARK(WriteToLog)->Apply(ExistingLogSizes);
BENCHMARK(StampedAppendFloor)->Apply(ExistingLogSizes);
BENCHMARK(WriteToLogStamped)->Apply(ExistingLogSizes);
BENCHMARK(WriteToLog)->Arg(1024)->Setup(StartWithExistingLog)->UseRealTime()->Threads(8);
BENCHMARK(WriteToBothLogs)->Arg(1024)->Setup(StartWithExistingLog)->UseRealTime();
BENCHMARK(WriteToBothLogs)->Arg(1024)->Setup(StartWithExistingLog)->UseRealTime()->Threads(8);

// A HOME of the program's own, so that the logs land nowhere else.
class ScopedBenchHome {
 public:
  ScopedBenchHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ozr-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
    ::setenv("HOME", path_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ~ScopedBenchHome() {
    LogFile::Terminate();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  ScopedBenchHome home;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  using Pair = ozr::bench::FloorRatioReporter::Pair;
  std::vector<Pair> pairs;
  for (const long long size : kExistingLogSizes) {
    const std::string arg = "/" + std::to_string(size) + "/real_time";
    pairs.emplace_back("WriteToLog" + arg, "SeekAppendFloor" + arg);
    pairs.emplace_back("WriteToLog" + arg, "CheckedAppendFloor" + arg);
    pairs.emplace_back("WriteToLog" + arg, "AppendFloor" + arg);
    pairs.emplace_back("WriteToLogStamped" + arg, "StampedAppendFloor" + arg);
  }
  pairs.emplace_back("WriteToLog/1024/real_time/threads:8", "AppendFloor/1024/real_time", "items_per_second");
  pairs.emplace_back("WriteToLog/1024/real_time/threads:8", "WriteToLog/1024/real_time", "cpu_us_per_record");
  pairs.emplace_back("CheckedAppendFloor/1024/real_time/threads:8", "CheckedAppendFloor/1024/real_time",
                     "cpu_us_per_record");
  pairs.emplace_back("WriteToBothLogs/1024/real_time/threads:8", "WriteToBothLogs/1024/real_time", "items_per_second");
  pairs.emplace_back("WriteToBothLogs/1024/real_time/threads:8", "WriteToBothLogs/1024/real_time", "cpu_us_per_record");
  ozr::bench::FloorRatioReporter reporter(pairs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
