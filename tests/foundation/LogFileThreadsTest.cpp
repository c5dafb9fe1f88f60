// Records written from many threads at once: each lands whole, exactly once,
// in the same order in both logs.

#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogFileTestSupport.h"

namespace ozr::testing::logfile {
namespace {

constexpr int kThreads = 8;
constexpr int kRecordsPerThread = 2000;

std::u16string RecordText(int thread, int record) {
  const std::string text = "thread " + std::to_string(thread) + " record " + std::to_string(record) +
                           std::string(static_cast<std::size_t>(record % 37), '*') + " end";
  return std::u16string(text.begin(), text.end());
}

class LogFileThreadsTest : public LogFileTest {
 protected:
  // Empties both logs, then has kThreads threads write kRecordsPerThread
  // records each at once, thread t to the logs destinationOf(t) names.
  template <typename DestinationOf>
  static void WriteFromThreads(const DestinationOf& destinationOf) {
    LogFile* log = LogFile::GetInstance();
    log->ClearLog();
    log->ClearErrorLog();
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
      writers.emplace_back([thread, destination = destinationOf(thread)] {
        for (int record = 0; record < kRecordsPerThread; ++record) {
          const std::u16string text = RecordText(thread, record);
          LogFile::GetInstance()->WriteToLog(UString(text.begin(), text.end()), false, destination, 0);
        }
      });
    }
    for (std::thread& writer : writers) writer.join();
  }
};

TEST_F(LogFileThreadsTest, ConcurrentRecordsLandWholeOnceAndInTheSameOrderInBothLogs) {
  WriteFromThreads([](int) { return LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog; });

  const std::vector<std::u16string> encodingRecords = SplitRecords(ReadFileBytes(LogPath()));
  const std::vector<std::u16string> errorRecords = SplitRecords(ReadFileBytes(ErrorLogPath()));
  ASSERT_EQ(encodingRecords.size(), static_cast<std::size_t>(kThreads * kRecordsPerThread));
  EXPECT_TRUE(encodingRecords == errorRecords) << "both logs hold the records in the same order";

  std::vector<int> nextRecord(kThreads, 0);
  for (const std::u16string& record : encodingRecords) {
    const std::string narrow(record.begin(), record.end());
    int thread = -1;
    int number = -1;
    ASSERT_EQ(std::sscanf(narrow.c_str(), "thread %d record %d", &thread, &number), 2) << narrow;
    ASSERT_GE(thread, 0);
    ASSERT_LT(thread, kThreads);
    // Each thread's records appear in the order it wrote them, so whole and once.
    ASSERT_EQ(number, nextRecord[thread]) << "thread " << thread;
    ASSERT_EQ(record, RecordText(thread, number));
    ++nextRecord[thread];
  }
  for (int thread = 0; thread < kThreads; ++thread) EXPECT_EQ(nextRecord[thread], kRecordsPerThread);
}

TEST_F(LogFileThreadsTest, RecordsForOneLogNeverLandInTheOther) {
  // Threads of even number write to the encoding log only, odd ones to the
  // error log only, so that the records waiting together go to different
  // files.
  WriteFromThreads([](int thread) { return thread % 2 == 0 ? LogFile::kLogToEncodingLog : LogFile::kLogToErrorLog; });

  for (const int parity : {0, 1}) {
    SCOPED_TRACE(parity == 0 ? "encoding log" : "error log");
    const std::vector<std::u16string> records = SplitRecords(ReadFileBytes(parity == 0 ? LogPath() : ErrorLogPath()));
    EXPECT_EQ(records.size(), static_cast<std::size_t>(kThreads / 2 * kRecordsPerThread));
    int strays = 0;
    for (const std::u16string& record : records) {
      int thread = -1;
      const std::string narrow(record.begin(), record.end());
      if (std::sscanf(narrow.c_str(), "thread %d", &thread) != 1 || thread % 2 != parity) ++strays;
    }
    EXPECT_EQ(strays, 0);
  }
}

TEST_F(LogFileThreadsTest, FirstUseFromManyThreadsMakesOneInstanceAndOneHeader) {
  std::vector<LogFile*> instances(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([thread, &instances] {
      instances[thread] = LogFile::GetInstance();
      instances[thread]->WriteToLog(u"started", false, LogFile::kLogToEncodingLog, 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (LogFile* instance : instances) EXPECT_EQ(instance, instances.front());

  std::vector<Piece> layout{Raw(kByteOrderMark), kHeader};
  for (int thread = 0; thread < kThreads; ++thread) layout.push_back(Record(u"started"));
  EXPECT_TRUE(HasLayout(ReadFileBytes(LogPath()), layout));
}

}  // namespace
}  // namespace ozr::testing::logfile
