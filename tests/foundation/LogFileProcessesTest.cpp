// Records written by several processes into the same logs at once: each lands
// whole and exactly once.

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogFileTestSupport.h"

namespace ozr::testing::logfile {
namespace {

constexpr int kProcesses = 2;
constexpr int kRecordsPerProcess = 10000;

// Texts of many lengths (up to about 1,000 code units), so that records
// straddle the file system's blocks.
std::u16string RecordText(int process, int record) {
  const std::string text = "process " + std::to_string(process) + " record " + std::to_string(record) + " " +
                           std::string(static_cast<std::size_t>(record * 7919 % 997), '*') + " end";
  return std::u16string(text.begin(), text.end());
}

// Starts `count` processes that each run `work` with their number and then
// end; they are held at a starting line until all exist. Returns whether all
// of them ended with status 0.
template <typename Work>
bool RunProcesses(int count, const Work& work) {
  int startingLine[2];
  if (::pipe(startingLine) != 0) return false;
  std::vector<pid_t> children;
  for (int process = 0; process < count; ++process) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(startingLine[1]);
      char ignored;
      while (::read(startingLine[0], &ignored, 1) > 0) {
      }
      work(process);
      std::_Exit(0);
    }
    if (pid > 0) children.push_back(pid);
  }
  ::close(startingLine[0]);
  ::close(startingLine[1]);  // all start at once
  bool allSucceeded = children.size() == static_cast<std::size_t>(count);
  for (const pid_t child : children) {
    int status = 0;
    allSucceeded = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                   allSucceeded;
  }
  return allSucceeded;
}

// Checks that `records` are the records of every process, each whole, once
// and in the order its process wrote them.
void ExpectEveryRecordWholeAndOnce(const std::vector<std::u16string>& records) {
  std::vector<int> nextRecord(kProcesses, 0);
  std::vector<int> whole(kProcesses, 0);
  int torn = 0;
  for (const std::u16string& record : records) {
    const std::string narrow(record.begin(), record.end());
    int process = -1;
    int number = -1;
    if (std::sscanf(narrow.c_str(), "process %d record %d", &process, &number) != 2 || process < 0 ||
        process >= kProcesses || number < nextRecord[process] || record != RecordText(process, number)) {
      if (++torn <= 3) ADD_FAILURE() << "torn or repeated record: " << narrow.substr(0, 60);
      continue;
    }
    nextRecord[process] = number + 1;
    ++whole[process];
  }
  EXPECT_EQ(torn, 0) << "torn or repeated records";
  for (int process = 0; process < kProcesses; ++process)
    EXPECT_EQ(whole[process], kRecordsPerProcess) << "whole records of process " << process;
}

class LogFileProcessesTest : public LogFileTest {};

TEST_F(LogFileProcessesTest, RecordsOfSeveralProcessesLandWholeAndOnce) {
  LogFile::GetInstance()->ClearLog();
  LogFile::GetInstance()->ClearErrorLog();
  LogFile::Terminate();

  ASSERT_TRUE(RunProcesses(kProcesses, [](int process) {
    for (int record = 0; record < kRecordsPerProcess; ++record) {
      const std::u16string text = RecordText(process, record);
      LogFile::GetInstance()->WriteToLog(UString(text.begin(), text.end()), false,
                                         LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
    }
  }));

  {
    SCOPED_TRACE("encoding log");
    ExpectEveryRecordWholeAndOnce(SplitRecords(ReadFileBytes(LogPath())));
  }
  {
    SCOPED_TRACE("error log");
    ExpectEveryRecordWholeAndOnce(SplitRecords(ReadFileBytes(ErrorLogPath())));
  }
}

// Processes that find no logs and start at once each prepare them: the logs
// get one byte-order mark each, and no record is lost to a late creation.
TEST_F(LogFileProcessesTest, FirstStartOfSeveralProcessesAtOnceGivesOneByteOrderMark) {
  constexpr int kStarters = 4;
  constexpr int kRecords = 50;
  ASSERT_TRUE(RunProcesses(kStarters, [](int process) {
    for (int record = 0; record < kRecords; ++record) {
      const std::u16string text = RecordText(process, record);
      LogFile::GetInstance()->WriteToLog(UString(text.begin(), text.end()), false,
                                         LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
    }
  }));
  for (const auto& path : {LogPath(), ErrorLogPath()}) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.starts_with(kByteOrderMark + "\r\0")) << "one byte-order mark, then a record";
    int records = 0;
    for (const std::u16string& record : SplitRecords(bytes)) {
      if (record.starts_with(u"process ")) ++records;
    }
    EXPECT_EQ(records, kStarters * kRecords);
  }
}

// Processes that start at once and find a log missing each set out to create
// it; one does, so the logs are as one process leaves them, and the record
// each process writes next follows the header. Repeated, as the processes race
// differently each time.
TEST_F(LogFileProcessesTest, SeveralProcessesStartingAtOnceWriteOneHeader) {
  constexpr int kStarters = 8;
  constexpr int kRounds = 100;
  const std::vector<Piece> earlierLog{Raw(kByteOrderMark), Record(u"earlier")};
  struct Case {
    const char* name;
    bool keepEncodingLog;
    std::vector<Piece> encodingLog;  // before the starters' records
    std::vector<Piece> errorLog;
  } const cases[] = {
      {"fresh folder", false, {Raw(kByteOrderMark), kHeader}, {Raw(kByteOrderMark)}},
      {"only the error log missing", true, earlierLog, {kHeader}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::filesystem::remove_all(LogPath().parent_path());
      if (c.keepEncodingLog) {
        std::filesystem::create_directories(LogPath().parent_path());
        WriteFileBytes(LogPath(), kByteOrderMark + RecordBytes(u"earlier"));
      }
      ASSERT_TRUE(RunProcesses(kStarters, [](int) {
        LogFile::GetInstance()->WriteToLog(u"started", false, LogFile::kLogToEncodingLog, 0);
      }));
      const std::string bytes = ReadFileBytes(LogPath());
      int headers = 0;
      for (const std::u16string& record : SplitRecords(bytes)) headers += record.starts_with(u"Log File Created: ");
      std::vector<Piece> layout = c.encodingLog;
      for (int process = 0; process < kStarters; ++process) layout.push_back(Record(u"started"));
      const ::testing::AssertionResult encodingLog = HasLayout(bytes, layout);
      const ::testing::AssertionResult errorLog = HasLayout(ReadFileBytes(ErrorLogPath()), c.errorLog);
      EXPECT_EQ(headers, c.keepEncodingLog ? 0 : 1) << "headers in the encoding log";
      EXPECT_TRUE(encodingLog) << "encoding log";
      EXPECT_TRUE(errorLog) << "error log";
      if (!encodingLog || !errorLog) break;  // one failed round says enough
    }
  }
}

}  // namespace
}  // namespace ozr::testing::logfile
