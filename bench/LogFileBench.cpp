// The cost of one encoding-log record beside its floor: the same bytes
// appended with a plain open, seek to the end, one write and close.
//
// Run: build/default/bench/logfile_bench. Compare
//   WriteToLog/real_time                  with AppendFloor/real_time (time per record), and
//   WriteToLog/real_time/threads:8        items_per_second with AppendFloor's (total rate).
// The program works in a temporary HOME of its own and removes it at the end.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include <ozr/foundation/OZRLogFile.h>
#include <qelcore/utility/Unicode.h>

namespace {

using OZR::foundation::LogFile;
using OZR::foundation::UString;

// 60 code units, the length of a typical encoding message.
const UString kText(u"Encoded clip_0001.mov with preset H.264 1080p into outs.mp4.");
static_assert(sizeof(u"Encoded clip_0001.mov with preset H.264 1080p into outs.mp4.") / sizeof(char16_t) - 1 == 60);

// The bytes of the record: CR LF and the text, UTF-16LE.
std::string RecordBytes() {
  std::string bytes = {'\r', '\0', '\n', '\0'};
  for (char16_t unit : kText) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Runs before the writer threads start: clearing takes no lock.
void StartWithEmptyLog(const benchmark::State&) { LogFile::GetInstance()->ClearLog(); }

// The floor appends to the encoding log itself, so that both walk the same path.
void AppendFloor(benchmark::State& state) {
  const std::string bytes = RecordBytes();
  const std::string path = qelcore::utility::UTF16ToUTF8(LogFile::GetInstance()->GetLogFilePath()).c_str();
  for (auto _ : state) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0 || ::lseek(descriptor, 0, SEEK_END) < 0 ||
        ::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("the floor cannot append to its file");
      break;
    }
    ::close(descriptor);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AppendFloor)->Setup(StartWithEmptyLog)->UseRealTime();

void WriteToLog(benchmark::State& state) {
  LogFile* log = LogFile::GetInstance();
  for (auto _ : state) log->WriteToLog(kText, false, LogFile::kLogToEncodingLog, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteToLog)->Setup(StartWithEmptyLog)->UseRealTime();
BENCHMARK(WriteToLog)->Setup(StartWithEmptyLog)->UseRealTime()->Threads(8);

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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
