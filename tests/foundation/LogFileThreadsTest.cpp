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

// The records of a log file that holds only records (no byte-order mark).
std::vector<std::u16string> SplitRecords(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  std::vector<std::u16string> records;
  std::size_t start = 0;
  while ((start = text.find(u"\r\n", start)) != std::u16string::npos) {
    start += 2;
    const std::size_t end = text.find(u"\r\n", start);
    records.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
  }
  return records;
}

class LogFileThreadsTest : public LogFileTest {};

TEST_F(LogFileThreadsTest, ConcurrentRecordsLandWholeOnceAndInTheSameOrderInBothLogs) {
  LogFile* log = LogFile::GetInstance();
  log->ClearLog();
  log->ClearErrorLog();
  std::vector<std::thread> writers;
  for (int thread = 0; thread < kThreads; ++thread) {
    writers.emplace_back([thread] {
      for (int record = 0; record < kRecordsPerThread; ++record) {
        const std::u16string text = RecordText(thread, record);
        LogFile::GetInstance()->WriteToLog(UString(text.begin(), text.end()), false,
                                           LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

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
