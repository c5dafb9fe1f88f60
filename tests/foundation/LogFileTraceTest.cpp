// The trace destination of the encoding log: the line it emits, and that the
// trace settings are asked again only after they change.

#include <dlfcn.h>

#include <atomic>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/debug/Trace.h>
#include <qelcore/threads/ThreadID.h>

#include "LogFileTestSupport.h"
#include "TraceCapture.h"

// Counts the questions put to the trace settings: this definition takes the
// place of the core layer's for the whole process and hands every call on to it.
namespace {
std::atomic<int> traceEnabledCalls{0};
}  // namespace

namespace qelcore::debug {
bool TraceEnabled(const char* category, int level, bool useCatchAll) {
  using Function = bool (*)(const char*, int, bool);
  static const auto coreTraceEnabled =
      reinterpret_cast<Function>(::dlsym(RTLD_NEXT, "_ZN7qelcore5debug12TraceEnabledEPKcib"));
  ++traceEnabledCalls;
  return coreTraceEnabled(category, level, useCatchAll);
}
}  // namespace qelcore::debug

namespace ozr::testing::logfile {
namespace {

// Records the lines handed to the trace sink; the trace levels a test sets
// go back to 0 at its end.
class LogFileTraceTest : public LogFileTest {
 protected:
  std::vector<std::string> TakeLines() { return trace_.TakeLines(); }
  void SetTraceLevel(std::string_view category, int level) { trace_.SetLevel(category, level); }
  static std::string Prefix() { return "<" + std::to_string(qelcore::threads::GetCurrentThreadID()) + "> <OZR> <1> "; }

 private:
  TraceCapture trace_;
};

TEST_F(LogFileTraceTest, LineCarriesThreadCategoryLevelAndTextAsUtf8) {
  SetTraceLevel("OZR", 1);
  LogFile* log = LogFile::GetInstance();
  log->WriteToLog(u"encoded caf\u00E9 \U0001F3AC\r\nsecond line", true, LogFile::kLogToTrace, 1496240130);
  log->WriteToLog(u"\xD800", false, LogFile::kLogToTrace, 0);
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{Prefix() + "encoded caf\xC3\xA9 \xF0\x9F\x8E\xAC\r\nsecond line\r\n",
                                                   Prefix() + "\xEF\xBF\xBD\r\n"}));
}

// Groups every digit with ",", so any number of two digits or more shows
// whether a stream formatted it through the global locale.
class GroupEveryDigit : public std::numpunct<char> {
 protected:
  char do_thousands_sep() const override { return ','; }
  std::string do_grouping() const override { return "\1"; }
};

TEST_F(LogFileTraceTest, ThreadIdentifierIsPlainDecimalWhateverTheGlobalLocale) {
  SetTraceLevel("OZR", 1);
  LogFile* log = LogFile::GetInstance();
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupEveryDigit));
  log->WriteToLog(u"grouped?", false, LogFile::kLogToTrace, 0);
  std::locale::global(previous);
  ASSERT_GE(qelcore::threads::GetCurrentThreadID(), 10u) << "the check needs an identifier of two digits or more";
  EXPECT_EQ(TakeLines(), std::vector<std::string>{Prefix() + "grouped?\r\n"});
}

TEST_F(LogFileTraceTest, TraceIsServedBesideTheFilesAndNotForEmptyText) {
  SetTraceLevel("OZR", 1);
  LogFile* log = LogFile::GetInstance();
  const std::string errorLog = ReadFileBytes(ErrorLogPath());
  log->WriteToLog(u"", true, 7, 0);
  EXPECT_TRUE(TakeLines().empty());
  log->WriteToLog(u"both", false, 7, 0);
  EXPECT_EQ(TakeLines(), std::vector<std::string>{Prefix() + "both\r\n"});
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), errorLog + RecordBytes(u"both"));
  log->WriteToLog(u"files only", false, 5, 0);
  EXPECT_TRUE(TakeLines().empty());
}

TEST_F(LogFileTraceTest, SettingsAreAskedAgainOnlyAfterTheyChange) {
  LogFile* log = LogFile::GetInstance();
  // Writes one record to the trace; the lines emitted and the questions asked.
  const auto traceOnce = [&] {
    const int callsBefore = traceEnabledCalls;
    log->WriteToLog(u"probe", false, LogFile::kLogToTrace, 0);
    return std::pair(TakeLines().size(), traceEnabledCalls - callsBefore);
  };
  using Outcome = std::pair<std::size_t, int>;
  const int callsAtStart = traceEnabledCalls;
  EXPECT_EQ(traceOnce(), Outcome(0, 1)) << "the first record asks; nothing is enabled yet";
  EXPECT_EQ(traceOnce(), Outcome(0, 0));
  log->WriteToLog(u"files only", false, LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
  EXPECT_EQ(traceEnabledCalls - callsAtStart, 1) << "records without the trace bit never ask";

  SetTraceLevel("OZR", 1);
  EXPECT_EQ(traceOnce(), Outcome(1, 1));
  EXPECT_EQ(traceOnce(), Outcome(1, 0));
  EXPECT_EQ(traceOnce(), Outcome(1, 0));

  // Another category's change moves the counter too: asked again, still on.
  SetTraceLevel("Other", 3);
  EXPECT_EQ(traceOnce(), Outcome(1, 1));

  SetTraceLevel("OZR", 0);
  EXPECT_EQ(traceOnce(), Outcome(0, 1));
  EXPECT_EQ(traceOnce(), Outcome(0, 0));

  // The category's own level 0 outranks the catch-all level.
  SetTraceLevel(qelcore::debug::kAllCategories, 5);
  EXPECT_EQ(traceOnce(), Outcome(0, 1));

  // A new instance asks at its first record, though nothing changed.
  LogFile::Terminate();
  log = LogFile::GetInstance();
  EXPECT_EQ(traceOnce(), Outcome(0, 1)) << "the first record of a new instance asks";
  EXPECT_EQ(traceOnce(), Outcome(0, 0));
}

}  // namespace
}  // namespace ozr::testing::logfile
