// The encoding log and the error log: start-up, emptying, paths, the instance's
// lifetime and the byte layout of records, checked on the raw bytes of the files.

#include <climits>
#include <filesystem>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "LogFileTestSupport.h"

namespace ozr::testing::logfile {
namespace {

namespace fs = std::filesystem;

// The start-up work hangs on GetInstance, so the first call here is what creates the files. With
// both logs missing, each gets a byte-order mark and the header goes to the encoding log alone.
// The last check calls GetInstance again and must get the same object.
TEST_F(LogFileTest, FirstStartPreparesBothLogsAndHeadsTheEncodingLog) {
  LogFile* log = LogFile::GetInstance();
  EXPECT_EQ(ToPath(log->GetLogFilePath()), LogPath());
  EXPECT_EQ(ToPath(log->GetErrorLogFilePath()), ErrorLogPath());
  EXPECT_TRUE(HasLayout(ReadFileBytes(LogPath()), {Raw(kByteOrderMark), kHeader}));
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), kByteOrderMark);
  EXPECT_EQ(log, LogFile::GetInstance());
}

// The counterpart of a first start: when the encoding log is already there, the header goes to the
// error log instead, and the new file starts straight with it.
TEST_F(LogFileTest, StartWithOnlyTheErrorLogMissingHeadsItWithoutByteOrderMark) {
  LogFile::GetInstance()->WriteToLog(u"earlier run", false, LogFile::kLogToEncodingLog, 0);
  // Without this Terminate the later GetInstance would hand back the living instance and prepare
  // nothing. The error log is likewise removed after it, so that the next start finds it missing.
  LogFile::Terminate();
  const std::string encodingLog = ReadFileBytes(LogPath());
  fs::remove(ErrorLogPath());

  LogFile::GetInstance();
  EXPECT_EQ(ReadFileBytes(LogPath()), encodingLog);
  EXPECT_TRUE(HasLayout(ReadFileBytes(ErrorLogPath()), {kHeader}));
}

TEST_F(LogFileTest, StartWithBothLogsPresentChangesNeither) {
  // Both files get a record first, so they differ from what a fresh start would produce. A start
  // that rewrote either of them would lose the record and fail the comparison.
  LogFile::GetInstance()->WriteToLog(u"earlier run", false, LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
  LogFile::Terminate();
  const std::string encodingLog = ReadFileBytes(LogPath());
  const std::string errorLog = ReadFileBytes(ErrorLogPath());

  LogFile::GetInstance();
  EXPECT_EQ(ReadFileBytes(LogPath()), encodingLog);
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), errorLog);
}

TEST_F(LogFileTest, ClearingEmptiesOrCreatesTheLogWithoutByteOrderMark) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop body run the same checks on ClearLog and ClearErrorLog.
    void (LogFile::*clear)();
    fs::path path;
    unsigned int destination;
  };
  for (const Case& c : {Case{"encoding log", &LogFile::ClearLog, LogPath(), LogFile::kLogToEncodingLog},
                        Case{"error log", &LogFile::ClearErrorLog, ErrorLogPath(), LogFile::kLogToErrorLog}}) {
    for (const bool present : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (present ? ", present" : ", missing"));
      LogFile* log = LogFile::GetInstance();
      // The file is removed after GetInstance, because start-up would put a missing log back
      // before the clearing could meet the gap.
      if (!present) fs::remove(c.path);

      (log->*c.clear)();
      ASSERT_TRUE(fs::is_regular_file(c.path));
      EXPECT_EQ(fs::file_size(c.path), 0u);
      EXPECT_FALSE(log->Exists());

      log->WriteToLog(u"after clearing", false, c.destination, 0);
      // The whole file is compared, so the record must begin at byte 0: neither the clearing nor
      // the write after it may add a byte-order mark.
      EXPECT_EQ(ReadFileBytes(c.path), RecordBytes(u"after clearing"));
      // Ends the instance so that each pass goes through start-up again and does not inherit the
      // state of the pass before.
      LogFile::Terminate();
    }
  }
}

// Clearing makes the preferences folder again when it was removed while the
// log lived, and puts an empty file in the place of a link to a log, leaving
// the file the link led to as it was.
TEST_F(LogFileTest, ClearingMakesTheMissingPreferencesFolderAndReplacesALinkedLog) {
  const fs::path linkedTo = home() / "kept.txt";
  struct Case {
    const char* name;
    // Runs while the instance is alive, after start-up has made the folder and the logs, so the
    // change is one the log has not been told about.
    void (*prepare)(const fs::path& log, const fs::path& linkedTo);
    bool linked;
  };
  const Case cases[] = {
      {"preferences folder removed", [](const fs::path& log, const fs::path&) { fs::remove_all(log.parent_path()); },
       false},
      {"log is a link",
       [](const fs::path& log, const fs::path& target) {
         WriteFileBytes(target, "kept as it is");
         // A symbolic link cannot be created over an existing name, so the log that start-up made
         // has to go first.
         fs::remove(log);
         fs::create_symlink(target, log);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogFile* log = LogFile::GetInstance();
    c.prepare(LogPath(), linkedTo);

    log->ClearLog();
    // symlink_status looks at the name itself. A plain is_regular_file(path) would follow a link
    // left in place, find the regular file behind it and pass.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(LogPath())));
    EXPECT_EQ(fs::file_size(LogPath()), 0u);
    // Emptying the log through the link would have truncated this file to zero bytes.
    if (c.linked) EXPECT_EQ(ReadFileBytes(linkedTo), "kept as it is");
    LogFile::Terminate();
  }
}

TEST_F(LogFileTest, NoFileIsAttachedBetweenOperations) {
  LogFile* log = LogFile::GetInstance();
  ASSERT_TRUE(fs::exists(LogPath()));
  ASSERT_TRUE(fs::exists(ErrorLogPath()));
  // Exists tells whether a file is attached to the object at the moment, not whether the log is on
  // disk: both files were just seen there, and the answer is still false. The remaining checks
  // expect the same after a write, a clearing and a separator.
  EXPECT_FALSE(log->Exists());
  log->WriteToLog(u"record", true, LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
  EXPECT_FALSE(log->Exists());
  log->ClearLog();
  EXPECT_FALSE(log->Exists());
  log->AddNewLineSeperator(LogFile::kLogToErrorLog);
  EXPECT_FALSE(log->Exists());
}

TEST_F(LogFileTest, NewPathsAreUsedFromTheNextRecordWithoutByteOrderMarkOrHeader) {
  LogFile* log = LogFile::GetInstance();
  const std::string defaultLog = ReadFileBytes(LogPath());
  const std::string defaultErrorLog = ReadFileBytes(ErrorLogPath());
  UString newLog = ToUString(home() / "elsewhere.txt");
  UString newErrorLog = ToUString(home() / "elsewhere-errors.txt");
  EXPECT_TRUE(log->SetLogFilePath(newLog));
  EXPECT_TRUE(log->SetErrorLogFilePath(newErrorLog));
  EXPECT_EQ(log->GetLogFilePath(), newLog);
  EXPECT_EQ(log->GetErrorLogFilePath(), newErrorLog);
  EXPECT_FALSE(fs::exists(ToPath(newLog))) << "setting a path touches no file";

  log->WriteToLog(u"moved", false, LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
  // The file comes into being with its first record and holds nothing else. The byte-order mark
  // and the header belong to start-up, which does not run again when a path changes.
  EXPECT_EQ(ReadFileBytes(ToPath(newLog)), RecordBytes(u"moved"));
  EXPECT_EQ(ReadFileBytes(ToPath(newErrorLog)), RecordBytes(u"moved"));
  EXPECT_EQ(ReadFileBytes(LogPath()), defaultLog);
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), defaultErrorLog);
}

TEST_F(LogFileTest, TerminateTwiceThenGetInstanceStartsAgainFromTheDefaultPaths) {
  LogFile* log = LogFile::GetInstance();
  // Held by value, since it is still needed after Terminate has ended the instance it came from.
  const UString defaultLog = log->GetLogFilePath();
  UString otherLog = ToUString(home() / "other.txt");
  log->SetLogFilePath(otherLog);
  const std::string encodingLog = ReadFileBytes(ToPath(defaultLog));
  const std::string errorLog = ReadFileBytes(ErrorLogPath());

  LogFile::Terminate();
  // A second Terminate in a row, with no instance left, has to be harmless.
  LogFile::Terminate();
  EXPECT_EQ(ReadFileBytes(ToPath(defaultLog)), encodingLog) << "Terminate writes nothing";
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), errorLog) << "Terminate writes nothing";
  EXPECT_FALSE(fs::exists(ToPath(otherLog)));

  // Removing just the encoding log shows two things at once: the new instance is back on the
  // default path, and the missing log is prepared anew while the existing error log keeps its
  // content.
  fs::remove(ToPath(defaultLog));
  log = LogFile::GetInstance();
  EXPECT_EQ(log->GetLogFilePath(), defaultLog);
  EXPECT_TRUE(HasLayout(ReadFileBytes(LogPath()), {Raw(kByteOrderMark), kHeader}));
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), errorLog) << "an error log that exists is left alone";
}

// A first start, then a stamped record A, a separator and B to both logs.
TEST_F(LogFileTest, WorkedExampleByteForByte) {
  LogFile* log = LogFile::GetInstance();
  log->WriteToLog(u"A", true, LogFile::kLogToEncodingLog, 0);
  log->AddNewLineSeperator(LogFile::kLogToEncodingLog);
  // Destinations are bits: 5 is 1 (encoding log) plus 4 (error log), so B goes to both files.
  log->WriteToLog(u"B", false, 5, 0);

  // Every record starts with its own line end. In front of B there are therefore three: two from
  // the separator and one from B's record.
  EXPECT_TRUE(HasLayout(ReadFileBytes(LogPath()), {Raw(kByteOrderMark), kHeader, Text(u"\r\n"), kTimeStamp,
                                                   Text(u" : A"), Text(u"\r\n\r\n\r\nB")}));
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), kByteOrderMark + RecordBytes(u"B"));
}

TEST_F(LogFileTest, EmptyTextTouchesNoFile) {
  LogFile* log = LogFile::GetInstance();
  // Paths where no file exists yet make even an open without a write show, because the file would
  // then appear.
  UString newLog = ToUString(home() / "never.txt");
  UString newErrorLog = ToUString(home() / "never-errors.txt");
  log->SetLogFilePath(newLog);
  log->SetErrorLogFilePath(newErrorLog);
  for (const bool stamp : {false, true}) {
    // Each mask has bit 1 or bit 4 set, so it is the empty text that stops the write, with or
    // without a stamp.
    for (const unsigned int destinations : {1u, 4u, 5u, 7u, 0xFFFFFFFFu}) {
      log->WriteToLog(u"", stamp, destinations, stamp ? 1496240130 : 0);
    }
  }
  EXPECT_FALSE(fs::exists(ToPath(newLog)));
  EXPECT_FALSE(fs::exists(ToPath(newErrorLog)));
}

TEST_F(LogFileTest, DestinationsWithoutAFileBitWriteNothing) {
  LogFile* log = LogFile::GetInstance();
  const std::string encodingLog = ReadFileBytes(LogPath());
  const std::string errorLog = ReadFileBytes(ErrorLogPath());
  // None of these has bit 1 or bit 4. The last one ends in hex A, binary 1010, which leaves
  // exactly those two clear while all the others are set.
  for (const unsigned int destinations : {0u, 2u, 8u, 16u, 0x80000000u, 0xFFFFFFFAu}) {
    SCOPED_TRACE(destinations);
    log->WriteToLog(u"dropped", true, destinations, 0);
    log->AddNewLineSeperator(destinations);
    EXPECT_EQ(ReadFileBytes(LogPath()), encodingLog);
    EXPECT_EQ(ReadFileBytes(ErrorLogPath()), errorLog);
  }
  log->WriteToLog(u"kept", false, 0xFFFFFFFFu, 0);
  EXPECT_EQ(ReadFileBytes(LogPath()), encodingLog + RecordBytes(u"kept")) << "unknown bits beside bit 1";
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), errorLog + RecordBytes(u"kept")) << "unknown bits beside bit 4";
}

TEST_F(LogFileTest, GivenRecordTimeIsStampedInLocalTime) {
  struct Case {
    const char* zone;
    long long recordTime;
    const char16_t* stamp;
  };
  // In this zone notation the number is what must be added to local time to reach UTC, so JST-9
  // lies nine hours ahead: 14:15:30 UTC becomes 11:15:30 PM. EST5EDT is five hours behind in
  // winter and four in summer, which turns the same second into 10:15:30 AM. The midnight and noon
  // rows pin 12 AM and 12 PM, and -1 shows that negative times are real times, unlike 0, which
  // stands for now.
  const Case cases[] = {
      {"UTC0", 1496240130, u"05/31/2017 02:15:30 PM"},
      {"EST5EDT,M3.2.0,M11.1.0", 1496240130, u"05/31/2017 10:15:30 AM"},  // summer time
      {"EST5EDT,M3.2.0,M11.1.0", 1483228800, u"12/31/2016 07:00:00 PM"},  // standard time
      {"JST-9", 1496240130, u"05/31/2017 11:15:30 PM"},
      {"UTC0", 1483228800, u"01/01/2017 12:00:00 AM"},
      {"UTC0", 1483272000, u"01/01/2017 12:00:00 PM"},
      {"UTC0", -1, u"12/31/1969 11:59:59 PM"},
      {"UTC0", 253402300799, u"12/31/9999 11:59:59 PM"},
      // Times the calendar cannot hold get the fixed placeholder.
      {"UTC0", LLONG_MAX, u"--/--/---- --:--:-- --"},
      {"UTC0", LLONG_MIN, u"--/--/---- --:--:-- --"},
  };
  LogFile* log = LogFile::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.recordTime));
    ScopedTimeZone zone(c.zone);
    // Emptying the log for each case leaves one record in the file, so the whole content can be
    // compared.
    log->ClearLog();
    log->WriteToLog(u"encoded", true, LogFile::kLogToEncodingLog, c.recordTime);
    EXPECT_EQ(ReadFileBytes(LogPath()), RecordBytes(std::u16string(c.stamp) + u" : encoded"));
  }
}

// Puts each conversion as its letter in angle brackets, to show which locale
// a stamp took.
class MarkedTimePut : public std::time_put<char> {
 protected:
  // The library calls this once for each conversion in the pattern and copies the other characters
  // itself. That is why the slashes, colons and spaces of the stamp appear between the marked
  // letters.
  iter_type do_put(iter_type out, std::ios_base&, char, const std::tm*, char format, char) const override {
    for (const char c : {'<', format, '>'}) *out++ = c;
    return out;
  }
};

TEST_F(LogFileTest, TimeStampFollowsTheGlobalLocaleFromTheNextRecordOn) {
  // The same second three times: the stamp is formatted again whenever the
  // global locale changes in between.
  ScopedTimeZone zone("UTC0");
  LogFile* log = LogFile::GetInstance();
  log->ClearLog();
  log->WriteToLog(u"a", true, LogFile::kLogToEncodingLog, 1496240130);
  // The locale takes ownership of the facet, so the bare new needs no delete. The stamps must
  // follow this locale although the second is unchanged: a stamp kept by its second alone would
  // repeat the first text here.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new MarkedTimePut));
  log->WriteToLog(u"b", true, LogFile::kLogToEncodingLog, 1496240130);
  // The global locale belongs to the whole process, so it is put back before the last record and
  // before any check.
  std::locale::global(previous);
  log->WriteToLog(u"c", true, LogFile::kLogToEncodingLog, 1496240130);
  EXPECT_EQ(ReadFileBytes(LogPath()), RecordBytes(u"05/31/2017 02:15:30 PM : a") +
                                          RecordBytes(u"<m>/<d>/<Y> <I>:<M>:<S> <p> : b") +
                                          RecordBytes(u"05/31/2017 02:15:30 PM : c"));
}

TEST_F(LogFileTest, RecordTimeIsIgnoredWithoutTimeStamp) {
  LogFile* log = LogFile::GetInstance();
  log->ClearErrorLog();
  log->WriteToLog(u"plain", false, LogFile::kLogToErrorLog, 1496240130);
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), RecordBytes(u"plain"));
}

TEST_F(LogFileTest, TimeStampOfNowHasTheClassicShape) {
  LogFile* log = LogFile::GetInstance();
  log->ClearLog();
  log->ClearErrorLog();
  log->WriteToLog(u"now", true, LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
  for (const fs::path& path : {LogPath(), ErrorLogPath()}) {
    SCOPED_TRACE(path);
    // The current time cannot be known in advance, so the stamp is matched by its shape and the
    // bytes around it exactly.
    EXPECT_TRUE(HasLayout(ReadFileBytes(path), {Text(u"\r\n"), kTimeStamp, Text(u" : now")}));
  }
}

TEST_F(LogFileTest, TextIsWrittenUnchanged) {
  LogFile* log = LogFile::GetInstance();
  // The text with the embedded NUL is built with its length, 3 + 1 + 6 = 10 code units, because a
  // bare literal would end at the NUL.
  const std::u16string texts[] = {
      u"line one\r\nline two\r\n",           // embedded and trailing line ends are kept
      u"  padded  ",                         // no trimming
      u"caf\u00E9 \u65E5\u672C \U0001F3AC",  // non-ASCII and a surrogate pair
      std::u16string(u"nul\0inside", 10),    // no terminator semantics
      u"\xD800 lone surrogate",              // not repaired
  };
  log->ClearErrorLog();
  std::string expected;
  for (const std::u16string& text : texts) {
    // Copying by iterators keeps the code units after the NUL, which a conversion from a pointer
    // would lose.
    log->WriteToLog(UString(text.begin(), text.end()), false, LogFile::kLogToErrorLog, 0);
    expected += RecordBytes(text);
  }
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), expected);
}

TEST_F(LogFileTest, SeparatorAddsTwoLineEnds) {
  LogFile* log = LogFile::GetInstance();
  const std::string before = ReadFileBytes(ErrorLogPath());
  log->AddNewLineSeperator(LogFile::kLogToErrorLog);
  // No stamp and no text: four code units, eight bytes, added behind what was there.
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), before + Bytes(u"\r\n\r\n"));
}

TEST_F(LogFileTest, LogRemovedBetweenRecordsIsCreatedAgainWithoutByteOrderMark) {
  LogFile* log = LogFile::GetInstance();
  log->WriteToLog(u"first", false, LogFile::kLogToEncodingLog, 0);
  // A log that kept its file open between records would follow the rename and put the second
  // record into rotated.txt. Opening by path for each record makes a new file instead.
  fs::rename(LogPath(), home() / "rotated.txt");
  log->WriteToLog(u"second", false, LogFile::kLogToEncodingLog, 0);
  EXPECT_EQ(ReadFileBytes(LogPath()), RecordBytes(u"second"));
  EXPECT_TRUE(HasLayout(ReadFileBytes(home() / "rotated.txt"), {Raw(kByteOrderMark), kHeader, Record(u"first")}));
}

// A log that cannot be opened must not keep the other log, or later records,
// from being written.
TEST_F(LogFileTest, FailedOpenSilencesOnlyThatRecordOfThatLog) {
  LogFile* log = LogFile::GetInstance();
  log->ClearErrorLog();
  UString goodLog = log->GetLogFilePath();
  UString unreachable = ToUString(home() / "no-such-folder" / "log.txt");
  log->SetLogFilePath(unreachable);

  // The encoding log fails to open here, yet the error log must still get this record.
  log->WriteToLog(u"one", false, LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
  EXPECT_FALSE(log->Exists());
  log->WriteToLog(u"two", false, LogFile::kLogToErrorLog, 0);
  log->SetLogFilePath(goodLog);
  log->WriteToLog(u"three", false, LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);

  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), RecordBytes(u"one") + RecordBytes(u"two") + RecordBytes(u"three"));
  // The default encoding log lacks "one", which was aimed at the unreachable path, and "two",
  // which was meant for the error log alone.
  EXPECT_TRUE(HasLayout(ReadFileBytes(LogPath()), {Raw(kByteOrderMark), kHeader, Record(u"three")}));
  // Writing a record must not create missing folders on the way to the log.
  EXPECT_FALSE(fs::exists(home() / "no-such-folder"));
}

}  // namespace
}  // namespace ozr::testing::logfile
