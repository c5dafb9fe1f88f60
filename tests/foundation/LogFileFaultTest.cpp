// Logs that cannot be written: unusable paths, a file system that fills up in
// the middle of a record, and a text too long for one write.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <Sanitizers.h>
#include <qelcore/debug/Trace.h>

#include "LogFileTestSupport.h"
#include "Watchdog.h"

namespace ozr::testing::logfile {
namespace {

namespace fs = std::filesystem;

class LogFileFaultTest : public LogFileTest {
 protected:
  // Writes through an unusable encoding-log path: the record and a clearing are
  // dropped without a sound, the error log and the trace still get the record,
  // and once the path is good again the next record lands.
  void ExpectUnusableLogPathIsSkipped(const fs::path& unusable, const std::function<void()>& expectUntouched) {
    std::vector<std::string> traced;
    qelcore::debug::SetTraceSink([&traced](std::string_view line) { traced.emplace_back(line); });
    qelcore::debug::SetTraceLevel("OZR", 1);
    LogFile* log = LogFile::GetInstance();
    const std::string errorLog = ReadFileBytes(ErrorLogPath());
    UString goodPath = log->GetLogFilePath();
    const std::string goodLog = ReadFileBytes(LogPath());
    UString unusablePath = ToUString(unusable);
    log->SetLogFilePath(unusablePath);

    log->WriteToLog(u"dropped here", true, 7, 0);
    log->ClearLog();
    log->AddNewLineSeperator(LogFile::kLogToEncodingLog);
    expectUntouched();
    EXPECT_FALSE(log->Exists());
    EXPECT_EQ(traced.size(), 1u);
    EXPECT_TRUE(
        HasLayout(ReadFileBytes(ErrorLogPath()), {Raw(errorLog), Text(u"\r\n"), kTimeStamp, Text(u" : dropped here")}));

    log->SetLogFilePath(goodPath);
    log->WriteToLog(u"lands", false, LogFile::kLogToEncodingLog, 0);
    EXPECT_EQ(ReadFileBytes(LogPath()), goodLog + RecordBytes(u"lands"));
    qelcore::debug::SetTraceSink({});
  }
};

TEST_F(LogFileFaultTest, LogInAMissingFolderIsSkipped) {
  const fs::path folder = home() / "missing";
  ExpectUnusableLogPathIsSkipped(folder / "log.txt", [&] { EXPECT_FALSE(fs::exists(folder)); });
}

TEST_F(LogFileFaultTest, LogPathNamingAFolderIsSkipped) {
  const fs::path folder = home() / "a-folder";
  fs::create_directory(folder);
  ExpectUnusableLogPathIsSkipped(folder, [&] {
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
  });
}

// Opening a FIFO for writing waits for a reader, and with a reader the records
// would vanish into it: either way a FIFO is no log.
TEST_F(LogFileFaultTest, LogPathNamingAFifoIsSkippedWithoutWaiting) {
  const fs::path fifo = home() / "log.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const Watchdog watchdog(std::chrono::seconds(10), "records to a log path that is a FIFO");
  for (const bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "a reader holds the FIFO open" : "no reader");
    const int reader = withReader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (withReader) ASSERT_GE(reader, 0) << std::strerror(errno);
    ExpectUnusableLogPathIsSkipped(fifo, [&] {
      EXPECT_TRUE(fs::is_fifo(fifo));
      char byte;
      if (withReader) EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    });
    if (withReader) ::close(reader);
    LogFile::Terminate();
  }
}

// Makes a file read-only for this process and undoes it on destruction: for
// root, through the immutable flag (which root cannot override); for others,
// by taking away the write permission.
class ScopedReadOnlyFile {
 public:
  explicit ScopedReadOnlyFile(const fs::path& path) : path_(path) {
    if (::geteuid() != 0) {
      fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      active_ = true;
      return;
    }
    error_ = SetImmutable(true);
    active_ = error_.empty();
  }
  ~ScopedReadOnlyFile() {
    if (!active_) return;
    if (::geteuid() == 0)
      SetImmutable(false);
    else
      fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  }
  // Why the file could not be made read-only; empty when it is.
  const std::string& error() const { return error_; }

 private:
  std::string SetImmutable(bool immutable) {
    const int descriptor = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    int flags = 0;
    std::string error;
    if (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0) {
      error = std::string("cannot read the file's flags: ") + std::strerror(errno);
    } else {
      flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) != 0)
        error = std::string("cannot set the immutable flag: ") + std::strerror(errno);
    }
    ::close(descriptor);
    return error;
  }

  fs::path path_;
  bool active_ = false;
  std::string error_;
};

TEST_F(LogFileFaultTest, ReadOnlyLogIsSkipped) {
  const fs::path file = home() / "read-only.txt";
  WriteFileBytes(file, "kept as it is");
  ScopedReadOnlyFile readOnly(file);
  if (!readOnly.error().empty()) GTEST_SKIP() << "the file cannot be made read-only here: " << readOnly.error();
  ExpectUnusableLogPathIsSkipped(file, [&] { EXPECT_EQ(ReadFileBytes(file), "kept as it is"); });
}

// A log on a small file system of its own, mounted for the test.
class LogFileFullDiskTest : public LogFileTest {
 protected:
  void SetUp() override {
    mountPoint_ = home() / "small";
    fs::create_directory(mountPoint_);
    if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs for the test: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) EXPECT_EQ(::umount(mountPoint_.c_str()), 0) << std::strerror(errno);
    LogFileTest::TearDown();
  }

  fs::path mountPoint_;
  bool mounted_ = false;
};

TEST_F(LogFileFullDiskTest, RecordIsCutShortAndLaterRecordsLandOnceSpaceIsFreed) {
  const fs::path filler = mountPoint_ / "filler";
  {
    std::ofstream out(filler, std::ios::binary);
    out << std::string(60 * 1024, 'x');
    ASSERT_TRUE(out.flush()) << "the filler must fit";
  }
  LogFile* log = LogFile::GetInstance();
  log->ClearErrorLog();
  UString smallLog = ToUString(mountPoint_ / "log.txt");
  log->SetLogFilePath(smallLog);

  const std::u16string longText(8000, u'L');
  log->WriteToLog(UString(longText.begin(), longText.end()), false,
                  LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
  const std::string cut = ReadFileBytes(mountPoint_ / "log.txt");
  const std::string whole = RecordBytes(longText);
  EXPECT_LT(cut.size(), whole.size()) << "the record cannot have fit";
  EXPECT_EQ(whole.substr(0, cut.size()), cut) << "what was written is the start of the record";
  EXPECT_EQ(ReadFileBytes(ErrorLogPath()), whole) << "the other log still gets the record";
  EXPECT_FALSE(log->Exists());

  fs::remove(filler);
  log->WriteToLog(u"after", false, LogFile::kLogToEncodingLog, 0);
  EXPECT_EQ(ReadFileBytes(mountPoint_ / "log.txt"), cut + RecordBytes(u"after"));
}

long long AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  long long kilobytes = 0;
  std::string unit;
  while (meminfo >> name >> kilobytes >> unit) {
    if (name == "MemAvailable:") return kilobytes * 1024;
  }
  return 0;
}

// A text of 2^31 code units or more does not fit one write's 32-bit byte count;
// it must still reach the file whole.
TEST_F(LogFileFaultTest, TextBeyondOneWriteIsWrittenWhole) {
  constexpr std::size_t kPieceLimit = std::size_t{1} << 31;
  constexpr std::size_t kLength = kPieceLimit + 5;
  constexpr long long kFileBytes = 4 + 2 * static_cast<long long>(kLength);
  // One thread writes one record, so there is nothing for ThreadSanitizer to
  // check; with its shadow memory the 4 GiB text and its copies take some
  // 20 GB and minutes.
  if (kUnderThreadSanitizer) GTEST_SKIP() << "tests no threading; under ThreadSanitizer it needs about 20 GB";
  if (AvailableMemoryBytes() < 3 * kFileBytes)
    GTEST_SKIP() << "needs about " << (3 * kFileBytes >> 30) << " GiB of free memory";
  if (fs::space(home()).available < static_cast<std::uintmax_t>(2 * kFileBytes))
    GTEST_SKIP() << "needs about " << (2 * kFileBytes >> 30) << " GiB of free disk space";

  // Distinct code units at the start, around the 2^31 boundary and at the end.
  const std::pair<std::size_t, char16_t> marks[] = {
      {0, u'S'}, {kPieceLimit - 2, u'x'}, {kPieceLimit - 1, u'y'}, {kPieceLimit, u'z'}, {kLength - 1, u'E'}};
  UString text(kLength, u'.');
  for (const auto& [index, unit] : marks) text[index] = unit;
  LogFile* log = LogFile::GetInstance();
  const fs::path path = home() / "huge.txt";
  UString hugeLog = ToUString(path);
  log->SetLogFilePath(hugeLog);
  log->WriteToLog(text, false, LogFile::kLogToEncodingLog, 0);
  text.clear();
  text.shrink_to_fit();

  ASSERT_EQ(static_cast<long long>(fs::file_size(path)), kFileBytes);
  std::ifstream in(path, std::ios::binary);
  const auto unitAt = [&in](std::size_t index) {
    char bytes[2] = {};
    in.seekg(static_cast<std::streamoff>(4 + 2 * index));
    in.read(bytes, 2);
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8));
  };
  for (const auto& [index, unit] : marks) EXPECT_EQ(unitAt(index), unit) << "at code unit " << index;
  for (const std::size_t index : {std::size_t{1}, kPieceLimit / 2, kPieceLimit - 3, kPieceLimit + 1, kLength - 2})
    EXPECT_EQ(unitAt(index), u'.') << "at code unit " << index;
}

}  // namespace
}  // namespace ozr::testing::logfile
