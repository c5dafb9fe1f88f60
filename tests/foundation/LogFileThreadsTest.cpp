// Records written from many threads at once: each lands whole, exactly once,
// in the same order in both logs.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <latch>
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
  // error log only, so that records for different files are written at
  // once.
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

// Writers keep writing to both logs while another thread moves each log back
// and forth between two files. Every record goes whole to the file its log had
// before the move or the one it had after: the two files of a log together
// hold each record exactly once, each file in the order its thread wrote them.
TEST_F(LogFileThreadsTest, PathChangesWhileThreadsWriteSendEachRecordWholeToOneOfThePaths) {
  const std::filesystem::path encodingLogs[] = {home() / "encoding-a.txt", home() / "encoding-b.txt"};
  const std::filesystem::path errorLogs[] = {home() / "errors-a.txt", home() / "errors-b.txt"};
  LogFile* log = LogFile::GetInstance();
  const auto moveTo = [log, &encodingLogs, &errorLogs](int which) {
    UString encodingLog = ToUString(encodingLogs[which]);
    UString errorLog = ToUString(errorLogs[which]);
    log->SetLogFilePath(encodingLog);
    log->SetErrorLogFilePath(errorLog);
  };
  moveTo(0);

  std::atomic<int> writing{kThreads};
  std::thread mover([&] {
    // At least a few hundred moves, and moves for as long as any writer writes.
    for (int move = 1; move < 500 || writing.load() > 0; ++move) moveTo(move % 2);
  });
  std::vector<std::thread> writers;
  for (int thread = 0; thread < kThreads; ++thread) {
    writers.emplace_back([thread, &writing] {
      for (int record = 0; record < kRecordsPerThread; ++record) {
        const std::u16string text = RecordText(thread, record);
        LogFile::GetInstance()->WriteToLog(UString(text.begin(), text.end()), false,
                                           LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
      }
      writing.fetch_sub(1);
    });
  }
  for (std::thread& writer : writers) writer.join();
  mover.join();

  for (const auto* files : {encodingLogs, errorLogs}) {
    SCOPED_TRACE(files[0].filename().string());
    std::vector<int> landed(static_cast<std::size_t>(kThreads * kRecordsPerThread), 0);
    int torn = 0;
    for (int which : {0, 1}) {
      std::vector<int> nextRecord(kThreads, 0);
      for (const std::u16string& record : SplitRecords(ReadFileBytes(files[which]))) {
        const std::string narrow(record.begin(), record.end());
        int thread = -1;
        int number = -1;
        if (std::sscanf(narrow.c_str(), "thread %d record %d", &thread, &number) != 2 || thread < 0 ||
            thread >= kThreads || number < nextRecord[thread] || number >= kRecordsPerThread ||
            record != RecordText(thread, number)) {
          if (++torn <= 3) ADD_FAILURE() << "torn or out of order: " << narrow.substr(0, 60);
          continue;
        }
        nextRecord[thread] = number + 1;
        ++landed[static_cast<std::size_t>(thread * kRecordsPerThread + number)];
      }
    }
    EXPECT_EQ(torn, 0);
    int notOnce = 0;
    for (const int count : landed) notOnce += count != 1;
    EXPECT_EQ(notOnce, 0) << "records lost or written twice";
  }
}

// A path change made while threads write without pause returns while they
// are still writing: it waits for the records being written, not until the
// writers fall silent, and nothing reaches the file given up once it has
// returned. Each writer stops once the change has returned, or after
// kMostRecords records if it never does.
TEST_F(LogFileThreadsTest, PathChangeReturnsWhileThreadsKeepWriting) {
  constexpr int kMostRecords = 20000;
  const struct {
    const char* name;
    unsigned int destinations;
  } cases[] = {
      {"records to both logs", LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog},
      {"records to the encoding log", LogFile::kLogToEncodingLog},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogFile* log = LogFile::GetInstance();
    std::atomic<bool> changed{false};
    std::latch allWriting(kThreads);
    std::vector<int> written(kThreads, 0);
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
      writers.emplace_back([&, thread] {
        int record = 0;
        for (; record < kMostRecords && (record == 0 || !changed.load()); ++record) {
          const std::u16string text = RecordText(thread, record);
          log->WriteToLog(UString(text.begin(), text.end()), false, c.destinations, 0);
          if (record == 0) allWriting.count_down();
        }
        written[static_cast<std::size_t>(thread)] = record;
      });
    }
    allWriting.wait();
    const std::filesystem::path givenUp = ToPath(log->GetLogFilePath());
    UString moved = ToUString(home() / (std::string(c.name) + ".txt"));
    log->SetLogFilePath(moved);
    const std::uintmax_t givenUpSize = std::filesystem::file_size(givenUp);
    changed = true;
    for (std::thread& writer : writers) writer.join();

    for (int thread = 0; thread < kThreads; ++thread)
      EXPECT_LT(written[static_cast<std::size_t>(thread)], kMostRecords) << "thread " << thread << " wrote on";
    EXPECT_EQ(std::filesystem::file_size(givenUp), givenUpSize) << "a record went to the path given up";
    LogFile::Terminate();
  }
}

}  // namespace
}  // namespace ozr::testing::logfile
