#include <qelcore/os/Files.h>
#include <qelcore/os/LocalTime.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/filesupport/NativePath.h>

#include "FileBytes.h"
#include "TempHome.h"

namespace qelcore::os {
namespace {

using ozr::testing::ReadFileBytes;
using ozr::testing::WriteFileBytes;

class OsFilesTest : public ozr::testing::TempHomeTest {
 protected:
  UString PathOf(const std::string& name) const { return filesupport::PathFromNativeBytes((home() / name).native()); }
};

TEST_F(OsFilesTest, ReadWholeFileReadsEveryByteAndNamesWhatFails) {
  const std::string large(3 << 20, 'x');
  WriteFileBytes(home() / "empty", "");
  WriteFileBytes(home() / "large", large + "end");
  WriteFileBytes(home() / "caf\xE9", std::string("a\0b", 3));
  std::filesystem::create_directory(home() / "folder");
  struct Case {
    const char* name;
    std::string file;
    std::error_condition error;
    std::string content;
  } const cases[] = {
      {"empty file", "empty", {}, ""},
      {"file larger than any first guess", "large", {}, large + "end"},
      {"name that is not UTF-8, content with a NUL", "caf\xE9", {}, std::string("a\0b", 3)},
      {"folder", "folder", std::errc::is_a_directory, ""},
      {"missing file", "missing", std::errc::no_such_file_or_directory, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileBytes bytes;
    EXPECT_EQ(ReadWholeFile(PathOf(c.file), bytes), c.error);
    if (!c.error) EXPECT_TRUE(bytes.View() == c.content);
  }
}

TEST_F(OsFilesTest, PathsWithNoNativeFormNameNoFile) {
  WriteFileBytes(home() / "lone\xEF\xBF\xBD", "replacement twin");
  const UString lone = PathOf("lone") + char16_t(0xD800);
  std::error_code error;
  EXPECT_FALSE(NativeName(lone, error).has_value());
  EXPECT_EQ(error, std::errc::illegal_byte_sequence);
  EXPECT_FALSE(OpenFile(lone, O_WRONLY | O_CREAT | O_TRUNC, 0600, error).IsOpen());
  EXPECT_EQ(error, std::errc::illegal_byte_sequence);
  EXPECT_EQ(GetPathKind(lone), PathKind::kMissing);
  FileStatus status;
  EXPECT_EQ(GetFileStatus(lone, Links::kFollow, status), std::errc::illegal_byte_sequence);
  EXPECT_EQ(GetFileStatus(PathOf("lone\xEF\xBF\xBD") + UString{u'\0', u'x'}, Links::kFollow, status),
            std::errc::invalid_argument);
  EXPECT_EQ(ReadFileBytes(home() / "lone\xEF\xBF\xBD"), "replacement twin") << "the twin is untouched";
}

TEST_F(OsFilesTest, FileStatusTellsKindOwnerSizeAndTimes) {
  WriteFileBytes(home() / "clip.mov", "twelve bytes");
  std::filesystem::create_symlink(home() / "missing", home() / "dangling");
  FileStatus file;
  ASSERT_FALSE(GetFileStatus(PathOf("clip.mov"), Links::kFollow, file));
  EXPECT_EQ(file.kind, PathKind::kFile);
  EXPECT_EQ(file.size, 12);
  EXPECT_TRUE(file.ownedByCurrentUser);
  EXPECT_TRUE(file.modification.has_value());

  std::error_code error;
  const ScopedDescriptor open = OpenFile(PathOf("clip.mov"), O_RDONLY, 0, error);
  ASSERT_TRUE(open.IsOpen()) << error.message();
  FileStatus byDescriptor;
  ASSERT_FALSE(GetFileStatus(open.Get(), byDescriptor));
  EXPECT_EQ(byDescriptor.inode, file.inode);
  EXPECT_EQ(byDescriptor.device, file.device);

  FileStatus link;
  EXPECT_EQ(GetFileStatus(PathOf("dangling"), Links::kFollow, link), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(GetFileStatus(PathOf("dangling"), Links::kDoNotFollow, link));
  EXPECT_EQ(link.kind, PathKind::kOther);
  EXPECT_EQ(GetPathKind(PathOf("")), PathKind::kDirectory) << "home ends in its separator";
}

// A pipe takes at most its capacity at once, so a large write is written in
// many short pieces while the reader drains it.
TEST_F(OsFilesTest, WriteAllAndReadExactlyCarryEveryByteThroughShortTransfers) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ScopedDescriptor readEnd(ends[0]);
  ScopedDescriptor writeEnd(ends[1]);
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
  std::string received(sent.size(), '\0');
  std::error_code readError;
  std::thread reader([&] { readError = ReadExactly(readEnd.Get(), received.data(), received.size()); });
  EXPECT_FALSE(WriteAll(writeEnd.Get(), sent.data(), sent.size()));
  reader.join();
  EXPECT_FALSE(readError);
  EXPECT_TRUE(received == sent);

  writeEnd.Reset();  // the end of the data comes before the bytes asked for
  char more[4];
  EXPECT_EQ(ReadExactly(readEnd.Get(), more, sizeof more), std::errc::io_error);
}

// The system takes a bounded number of pieces in one gathered write; more
// still arrive, all of them and in order.
TEST_F(OsFilesTest, WriteAllOfPiecesCarriesMoreThanOneCallTakes) {
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    texts.push_back(std::to_string(i) + ",");
    expected += texts.back();
  }
  std::vector<iovec> pieces;
  for (std::string& text : texts) pieces.push_back({text.data(), text.size()});
  std::error_code error;
  ScopedDescriptor file = OpenFile(PathOf("pieces"), O_WRONLY | O_CREAT, 0600, error);
  ASSERT_TRUE(file.IsOpen()) << error.message();
  const std::error_code written = WriteAll(file.Get(), pieces);
  EXPECT_FALSE(written) << written.message();
  file.Reset();
  EXPECT_TRUE(ReadFileBytes(home() / "pieces") == expected);
}

TEST_F(OsFilesTest, SetLengthCutsAndExtendsWithZeros) {
  WriteFileBytes(home() / "clip", "abcdef");
  std::error_code error;
  const ScopedDescriptor file = OpenFile(PathOf("clip"), O_RDWR, 0, error);
  ASSERT_TRUE(file.IsOpen()) << error.message();
  EXPECT_FALSE(SetLength(file.Get(), 2));
  EXPECT_EQ(ReadFileBytes(home() / "clip"), "ab");
  EXPECT_FALSE(SetLength(file.Get(), 4));
  EXPECT_FALSE(SyncToDisk(file.Get()));
  EXPECT_EQ(ReadFileBytes(home() / "clip"), std::string("ab\0\0", 4));
  EXPECT_EQ(SetLength(file.Get(), -1), std::errc::invalid_argument);
}

TEST_F(OsFilesTest, MakeFoldersMakesWhatIsMissingAndRefusesWhatIsInTheWay) {
  WriteFileBytes(home() / "file", "x");
  std::filesystem::create_directory(home() / "there");
  std::filesystem::create_symlink(home() / "there", home() / "link to folder");
  std::filesystem::create_symlink(home() / "nowhere", home() / "dangling");
  struct Case {
    const char* name;
    UString path;
    std::error_condition error;
    bool made;
  } const cases[] = {
      {"one new folder", PathOf("new"), {}, true},
      {"missing folders above", PathOf("a/b/c"), {}, true},
      {"trailing separators and doubled ones", PathOf("d//e///"), {}, true},
      {"a folder already there", PathOf("there"), {}, false},
      {"a link to a folder", PathOf("link to folder"), {}, false},
      {"a file in the way", PathOf("file"), std::errc::not_a_directory, false},
      {"a file above", PathOf("file/sub"), std::errc::not_a_directory, false},
      {"a dangling link", PathOf("dangling"), std::errc::file_exists, false},
      {"a name with no native form", PathOf("lone") + char16_t(0xD800), std::errc::illegal_byte_sequence, false},
      {"an empty path", UString(), std::errc::invalid_argument, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool made = !c.made;
    EXPECT_EQ(MakeFolders(c.path, made), c.error);
    EXPECT_EQ(made, c.made);
    if (!c.error) EXPECT_EQ(GetPathKind(c.path), PathKind::kDirectory);
  }
  bool made = true;
  EXPECT_FALSE(MakeFolders(PathOf("a/b/c"), made)) << "made again";
  EXPECT_FALSE(made);
  EXPECT_EQ(GetPathKind(PathOf("file")), PathKind::kFile) << "the file is untouched";
}

TEST_F(OsFilesTest, AWaitSeesWhatAPipeHoldsAndWhenItsWriterHasGone) {
  std::error_code error;
  Pipe pipe = MakePipe(error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_TRUE(pipe.readEnd.IsOpen() && pipe.writeEnd.IsOpen());
  Pipe other = MakePipe(error);
  ASSERT_FALSE(error) << error.message();
  char byte = 0;
  std::size_t count = 1;
  EXPECT_EQ(ReadSome(pipe.readEnd.Get(), &byte, 1, count), std::errc::operation_would_block) << "not blocking";

  ReadWait waits[2] = {{pipe.readEnd.Get()}, {other.readEnd.Get()}};
  EXPECT_FALSE(WaitForReadable(waits, 0));
  EXPECT_EQ(waits[0].state, ReadState::kNothing) << "empty";
  EXPECT_EQ(waits[1].state, ReadState::kNothing);

  ASSERT_FALSE(WriteAll(other.writeEnd.Get(), "w", 1));
  EXPECT_FALSE(WaitForReadable(waits, -1));
  EXPECT_EQ(waits[0].state, ReadState::kNothing) << "each descriptor has a state of its own";
  EXPECT_EQ(waits[1].state, ReadState::kReadable);

  ASSERT_FALSE(WriteAll(pipe.writeEnd.Get(), "x", 1));
  waits[1].state = ReadState::kHungUp;
  EXPECT_FALSE(WaitForReadable(std::span(waits, 1), -1));
  EXPECT_EQ(waits[0].state, ReadState::kReadable);
  EXPECT_EQ(waits[1].state, ReadState::kHungUp) << "not waited for, left as it was";
  EXPECT_FALSE(ReadSome(pipe.readEnd.Get(), &byte, 1, count));
  EXPECT_EQ(byte, 'x');

  pipe.writeEnd.Reset();
  EXPECT_FALSE(WaitForReadable(std::span(waits, 1), 0));
  EXPECT_NE(waits[0].state, ReadState::kNothing) << "the end of the data is no wait";
  waits[0].descriptor = 1 << 20;  // no such descriptor: hung up without data
  EXPECT_FALSE(WaitForReadable(std::span(waits, 1), 0));
  EXPECT_EQ(waits[0].state, ReadState::kHungUp);
}

TEST_F(OsFilesTest, SeekMovesFromTheStartTheCurrentPositionOrTheEnd) {
  WriteFileBytes(home() / "clip", "abcdef");
  std::error_code error;
  const ScopedDescriptor file = OpenFile(PathOf("clip"), O_RDONLY, 0, error);
  ASSERT_TRUE(file.IsOpen()) << error.message();
  struct Case {
    std::int64_t offset;
    SeekFrom from;
    std::int64_t position;
    char next;  // the byte read there, or 0 at the end
  } const cases[] = {
      {2, SeekFrom::kStart, 2, 'c'},
      {1, SeekFrom::kCurrent, 4, 'e'},  // after the byte read
      {-2, SeekFrom::kEnd, 4, 'e'},
      {0, SeekFrom::kEnd, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << static_cast<int>(c.from));
    EXPECT_EQ(Seek(file.Get(), c.offset, c.from, error), c.position);
    EXPECT_FALSE(error);
    char byte = 0;
    std::size_t count = 0;
    EXPECT_FALSE(ReadSome(file.Get(), &byte, 1, count));
    EXPECT_EQ(byte, c.next);
  }
  EXPECT_EQ(Seek(file.Get(), -1, SeekFrom::kStart, error), -1);
  EXPECT_EQ(error, std::errc::invalid_argument);
}

TEST_F(OsFilesTest, IsTerminalTellsATerminalFromOtherFiles) {
  WriteFileBytes(home() / "clip", "abc");
  std::error_code error;
  const ScopedDescriptor file = OpenFile(PathOf("clip"), O_RDONLY, 0, error);
  ASSERT_TRUE(file.IsOpen()) << error.message();
  EXPECT_FALSE(IsTerminal(file.Get()));
  EXPECT_FALSE(IsTerminal(-1));
  const ScopedDescriptor terminal(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(terminal.IsOpen()) << LastError().message();
  EXPECT_TRUE(IsTerminal(terminal.Get()));
}

// A unique file is made beside others with mode 0600 and a name of its own;
// names are added, removed and moved without ever replacing a file.
TEST_F(OsFilesTest, NamesAreMadeAddedMovedAndRemovedWithoutReplacingAFile) {
  const std::string folder = home().native();
  std::string first = folder + "/.clip.XXXXXX";
  std::string second = first;
  std::error_code error;
  const ScopedDescriptor made = MakeUniqueNativeFile(first, error);
  ASSERT_TRUE(made.IsOpen()) << error.message();
  const ScopedDescriptor another = MakeUniqueNativeFile(second, error);
  ASSERT_TRUE(another.IsOpen()) << error.message();
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find("XXXXXX"), std::string::npos);
  FileStatus status;
  ASSERT_FALSE(GetFileStatus(made.Get(), status));
  EXPECT_EQ(status.permissions, 0600u);
  EXPECT_FALSE(SetPermissions(made.Get(), 0640));
  ASSERT_FALSE(GetFileStatus(made.Get(), status));
  EXPECT_EQ(status.permissions, 0640u);

  ASSERT_FALSE(WriteAll(made.Get(), "first", 5));
  ASSERT_FALSE(WriteAll(another.Get(), "second", 6));
  const std::string target = folder + "/clip";
  EXPECT_FALSE(AddNativeName(first.c_str(), target.c_str()));
  EXPECT_EQ(AddNativeName(second.c_str(), target.c_str()), std::errc::file_exists);
  EXPECT_EQ(ReadFileBytes(home() / "clip"), "first");

  bool oldNameLeft = true;
  EXPECT_EQ(MoveNativeWithoutReplacing(second.c_str(), target.c_str(), oldNameLeft), std::errc::file_exists);
  EXPECT_FALSE(oldNameLeft);
  EXPECT_EQ(ReadFileBytes(home() / "clip"), "first");
  EXPECT_EQ(ReadFileBytes(second), "second");
  const std::string moved = folder + "/moved";
  EXPECT_FALSE(MoveNativeWithoutReplacing(second.c_str(), moved.c_str(), oldNameLeft));
  EXPECT_EQ(ReadFileBytes(home() / "moved"), "second");
  EXPECT_EQ(GetPathKind(PathOf(std::filesystem::path(second).filename().string())), PathKind::kMissing);

  EXPECT_FALSE(RemoveNativeName(first.c_str()));
  EXPECT_EQ(RemoveNativeName(first.c_str()), std::errc::no_such_file_or_directory);
  EXPECT_EQ(RemoveNativeName(folder.c_str()), std::errc::is_a_directory);
  EXPECT_EQ(ReadFileBytes(home() / "clip"), "first") << "the other name keeps the file";
}

// A complete file appears with all its bytes, under its name only, and never
// replaces what has the name already.
TEST_F(OsFilesTest, MakeCompleteNativeFileAppearsWholeWithoutReplacing) {
  const auto bytes = [](std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); };
  const std::string target = home().native() + "/log";
  ASSERT_FALSE(MakeCompleteNativeFile(target.c_str(), bytes("first"), 0666));
  EXPECT_EQ(ReadFileBytes(home() / "log"), "first");
  const mode_t umask = ::umask(0);
  ::umask(umask);
  FileStatus status;
  ASSERT_FALSE(GetFileStatus(PathOf("log"), Links::kFollow, status));
  EXPECT_EQ(status.permissions, 0666u & ~static_cast<unsigned>(umask));

  EXPECT_EQ(MakeCompleteNativeFile(target.c_str(), bytes("second"), 0666), std::errc::file_exists);
  EXPECT_EQ(ReadFileBytes(home() / "log"), "first");
  const std::string inMissingFolder = home().native() + "/missing/log";
  EXPECT_EQ(MakeCompleteNativeFile(inMissingFolder.c_str(), bytes("third"), 0666),
            std::errc::no_such_file_or_directory);
  {
    // A name without a folder is made in the working folder.
    const ozr::testing::ScopedWorkingFolder working(home());
    ASSERT_FALSE(MakeCompleteNativeFile("plain", bytes(""), 0666));
  }
  EXPECT_EQ(ReadFileBytes(home() / "plain"), "");
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(home())) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"log", "plain"})) << "nothing else is left in the folder";
}

TEST(ScopedDescriptorTest, ClosesWhatItOwnsOnceAndGivesUpWhatItReleases) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ScopedDescriptor moved;
  {
    ScopedDescriptor first(ends[0]);
    moved = std::move(first);
    EXPECT_FALSE(first.IsOpen());
  }
  EXPECT_NE(::fcntl(ends[0], F_GETFD), -1) << "the moved-from owner closed it";
  moved.Reset();
  EXPECT_EQ(::fcntl(ends[0], F_GETFD), -1);
  {
    ScopedDescriptor released(ends[1]);
    EXPECT_EQ(released.Release(), ends[1]);
  }
  EXPECT_NE(::fcntl(ends[1], F_GETFD), -1);
  ::close(ends[1]);
}

// The lock holds across processes: a child cannot take it while the parent
// holds it, and gets it once the parent lets go.
TEST_F(OsFilesTest, LockExclusiveKeepsOtherProcessesOut) {
  std::error_code error;
  const ScopedDescriptor held = OpenFile(PathOf("lock"), O_RDWR | O_CREAT, 0600, error);
  ASSERT_TRUE(held.IsOpen()) << error.message();
  ASSERT_FALSE(LockExclusive(held.Get()));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::error_code childError;
    const ScopedDescriptor own = OpenFile(PathOf("lock"), O_RDWR, 0, childError);
    if (!own.IsOpen() || TryLockExclusive(own.Get()) != std::errc::operation_would_block) ::_exit(1);
    ::close(ready[0]);
    if (::write(ready[1], "w", 1) != 1) ::_exit(3);
    ::_exit(LockExclusive(own.Get()) ? 2 : 0);  // waits for the parent
  }
  ::close(ready[1]);
  char byte;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the child took the held lock";
  ::close(ready[0]);
  Unlock(held.Get());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(LocalTimeTest, ConvertsThroughTheTimeZoneInEffect) {
  const ozr::testing::ScopedTimeZone zone("UTC-2");
  std::tm local{};
  ASSERT_TRUE(ToLocalTime(86400 + 3600, local));
  EXPECT_EQ(local.tm_year, 70);
  EXPECT_EQ(local.tm_mday, 2);
  EXPECT_EQ(local.tm_hour, 3);
  EXPECT_FALSE(ToLocalTime(0x7FFFFFFFFFFFFFFFLL, local)) << "a year beyond the calendar";
  EXPECT_GT(CurrentTime(), 1'600'000'000);
}

}  // namespace
}  // namespace qelcore::os
