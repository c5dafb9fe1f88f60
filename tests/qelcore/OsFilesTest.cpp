/*
 * Runs the file calls of qelcore::os on real files, links, pipes and a pseudo-terminal, and checks
 * both what they return and what is on disk afterwards. The calls report failure in an Expected or
 * a std::error_code. A code that tests false means success, which is why EXPECT_FALSE stands
 * around calls that must work. The fixture's tests set up files below home(), name them through
 * PathOf and read them back with the test helpers. Tests that change signal handlers or the umask
 * put them back, since these belong to the whole process.
 */
#include <qelcore/os/Files.h>
#include <qelcore/os/LocalTime.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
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

#include "Eventually.h"
#include "FileBytes.h"
#include "FileTestSupport.h"
#include "TempHome.h"

namespace qelcore::os {
namespace {

using filesupport::testing::RunningAsRoot;
using ozr::testing::ReadFileBytes;
using ozr::testing::WriteFileBytes;

// The kind that GetPathKind tells of `path`, where it can tell.
PathKind KindOf(const UString& path) {
  const Expected<PathKind> kind = GetPathKind(path);
  EXPECT_FALSE(kind.error()) << kind.error().message();
  // The fallback lets a test go on after the failed expectation, where reading the value of a
  // failed result would not be allowed.
  return kind.value_or(PathKind::kOther);
}

class OsFilesTest : public ozr::testing::TempHomeTest {
 protected:
  // Goes through native bytes, so that a test can also name files whose names are not UTF-8, such
  // as caf\xE9.
  UString PathOf(const std::string& name) const { return filesupport::PathFromNativeBytes((home() / name).native()); }
};

TEST_F(OsFilesTest, ReadWholeFileReadsEveryByteAndNamesWhatFails) {
  // 3 << 20 is 3,145,728 bytes. The "end" written after them shows whether the tail of the file is
  // read too.
  const std::string large(3 << 20, 'x');
  WriteFileBytes(home() / "empty", "");
  WriteFileBytes(home() / "large", large + "end");
  // The length 3 is given because a string made from the bare literal would stop at the NUL and
  // hold only "a".
  WriteFileBytes(home() / "caf\xE9", std::string("a\0b", 3));
  std::filesystem::create_directory(home() / "folder");
  struct Case {
    const char* name;
    std::string file;
    // A condition rather than a code, so that it matches the system's own code for the same
    // failure. An empty one stands for success.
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
    const Expected<FileBytes> bytes = ReadWholeFile(PathOf(c.file));
    EXPECT_EQ(bytes.error(), c.error);
    // EXPECT_TRUE does not print the two operands, so a mismatch in the large file does not fill
    // the log with megabytes.
    if (!c.error) EXPECT_TRUE(bytes->View() == c.content);
  }
}

// Each typed option of an open keeps the system's meaning: what is made,
// kept or emptied, and what is refused with which reason.
TEST_F(OsFilesTest, OpenOptionsSayWhatIsMadeKeptOrRefused) {
  WriteFileBytes(home() / "clip", "abc");
  std::filesystem::create_directory(home() / "folder");
  std::filesystem::create_symlink(home() / "clip", home() / "link");
  ASSERT_EQ(::mkfifo((home() / "fifo").c_str(), 0600), 0);
  using enum Disposition;
  struct Case {
    const char* name;
    std::string file;
    OpenOptions options;
    std::error_condition error;
    std::string content;  // of the file afterwards, when it opened
  } const cases[] = {
      {"an existing file read", "clip", {}, {}, "abc"},
      {"a missing file read", "missing", {}, std::errc::no_such_file_or_directory, ""},
      {"a new file where one is",
       "clip",
       {.access = Access::kWrite, .disposition = kCreateNew},
       std::errc::file_exists,
       "abc"},
      {"a file kept as it is", "clip", {.access = Access::kWrite, .disposition = kCreateOrOpen}, {}, "abc"},
      {"a file emptied", "clip", {.access = Access::kWrite, .disposition = kCreateOrTruncate}, {}, ""},
      {"a file made", "made", {.access = Access::kWrite, .disposition = kCreateNew}, {}, ""},
      {"a private file made",
       "private",
       {.access = Access::kWrite, .disposition = kCreateNew, .permissions = Permissions::kPrivate},
       {},
       ""},
      {"a final link refused",
       "link",
       {.flags = OpenFlags::kDoNotFollowLink},
       std::errc::too_many_symbolic_link_levels,
       "abc"},
      {"a file where a folder must be", "clip", {.flags = OpenFlags::kFolderOnly}, std::errc::not_a_directory, "abc"},
      {"a folder opened as one", "folder", {.flags = OpenFlags::kFolderOnly}, {}, ""},
      {"a FIFO without a reader, never waiting",
       "fifo",
       {.access = Access::kWrite, .flags = OpenFlags::kNeverWait},
       std::errc::no_such_device_or_address,
       ""},
      {"a folder where a regular file must be",
       "folder",
       {.flags = OpenFlags::kRegularFileOnly},
       std::errc::invalid_argument,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(home() / "clip", "abc");  // as each case finds it
    // The handle lives until the end of this round, so the content below is read while the file is
    // still open.
    const Expected<FileHandle> opened = OpenFile(PathOf(c.file), c.options);
    EXPECT_EQ(opened.error(), c.error);
    // This follows links, so the refused link is checked through to clip. The missing file, the
    // folder and the FIFO are left out; reading a FIFO that has no writer would block.
    if (!std::filesystem::is_regular_file(home() / c.file)) continue;
    EXPECT_EQ(ReadFileBytes(home() / c.file), c.content);
  }
  // The umask can only be read by setting it, so it is set to 0 and put back at once.
  const unsigned umask = ::umask(0);
  ::umask(static_cast<mode_t>(umask));
  const Expected<FileStatus> made = GetFileStatus(PathOf("made"), Links::kFollow);
  ASSERT_TRUE(made.has_value());
  // With a umask of 022 this is 0644.
  EXPECT_EQ(made->permissions, 0666u & ~umask) << "shared, less the umask";
  // 077 covers the bits of the group and of all others: 0644 & 077 is 044, so others have access,
  // while a umask of 077 leaves 0600 and none.
  EXPECT_EQ(made->othersHaveAccess, (0666u & ~umask & 077u) != 0);
  const Expected<FileStatus> own = GetFileStatus(PathOf("private"), Links::kFollow);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->permissions, 0600u & ~umask) << "the user's alone";
  EXPECT_FALSE(own->othersHaveAccess);
  // The last round of the loop left clip as "abc". A new handle starts at offset 0, so without
  // kAppend the write would give "dbc".
  const Expected<FileHandle> appending =
      OpenFile(PathOf("clip"), {.access = Access::kWrite, .disposition = kOpenExisting, .flags = OpenFlags::kAppend});
  ASSERT_TRUE(appending.has_value());
  ASSERT_FALSE(WriteAll(*appending, "d", 1));
  EXPECT_EQ(ReadFileBytes(home() / "clip"), "abcd") << "appended at the end";
}

// A file that is no regular one is told from the system's own invalid
// argument, while it still reads and compares as one.
TEST_F(OsFilesTest, ANotRegularFileIsToldFromTheSystemsInvalidArgument) {
  std::filesystem::create_directory(home() / "folder");
  const Expected<FileHandle> folder = OpenFile(PathOf("folder"), {.flags = OpenFlags::kRegularFileOnly});
  // The code equals its own enum value and also the general condition, so callers that know only
  // std::errc still understand it.
  EXPECT_EQ(folder.error(), FileError::kNotRegularFile);
  EXPECT_EQ(folder.error(), std::errc::invalid_argument);
  EXPECT_EQ(folder.error().message(), std::make_error_code(std::errc::invalid_argument).message());
  WriteFileBytes(home() / "clip", "abc");
  const Expected<FileHandle> file = OpenFile(PathOf("clip"), {.access = Access::kReadWrite});
  ASSERT_TRUE(file.has_value()) << file.error().message();
  // A negative length is refused with an invalid argument of the ordinary kind, which must not
  // pass for kNotRegularFile: the match with the condition holds for both codes, but the two codes
  // differ.
  const std::error_code systems = SetLength(*file, -1);
  EXPECT_EQ(systems, std::errc::invalid_argument);
  EXPECT_NE(systems, FileError::kNotRegularFile);
}

// What cannot be examined is told from what is not there.
TEST_F(OsFilesTest, GetPathKindReportsWhatItCannotExamine) {
  std::filesystem::create_directory(home() / "closed");
  WriteFileBytes(home() / "closed" / "inside", "x");
  std::filesystem::create_symlink(home() / "nowhere", home() / "dangling");
  EXPECT_EQ(KindOf(PathOf("missing")), PathKind::kMissing);
  EXPECT_EQ(KindOf(PathOf("dangling")), PathKind::kMissing) << "links are followed";
  // Here the path goes through a regular file, for which the system has a different error than for
  // a missing name. Both count as missing.
  EXPECT_EQ(KindOf(PathOf("closed/inside/below")), PathKind::kMissing) << "a file above";
  // A link to itself never resolves. That is an error and not kMissing, because the name does
  // exist.
  std::filesystem::create_symlink(home() / "loop", home() / "loop");
  EXPECT_EQ(GetPathKind(PathOf("loop")).error(), std::errc::too_many_symbolic_link_levels);
  std::filesystem::permissions(home() / "closed", std::filesystem::perms::none);
  // Root passes permission checks, so the refusal can be seen only by another user.
  if (!RunningAsRoot())
    EXPECT_EQ(GetPathKind(PathOf("closed/inside")).error(), std::errc::permission_denied) << "no search permission";
  // Without search permission, nothing below the folder could be reached or removed afterwards.
  std::filesystem::permissions(home() / "closed", std::filesystem::perms::owner_all);
}

// The standard streams are reached without their numbers.
TEST(StandardStreamTest, EachStreamIsTheProcesssOwn) {
  for (const StandardStream stream : {StandardStream::kInput, StandardStream::kOutput, StandardStream::kError}) {
    SCOPED_TRACE(static_cast<int>(stream));
    EXPECT_TRUE(Standard(stream).IsOpen());
  }
  // The two may lead to the same file, but their descriptors are distinct.
  EXPECT_NE(Standard(StandardStream::kOutput).Native(), Standard(StandardStream::kError).Native());
  // Compared with isatty, since whether standard error is a terminal depends on how the tests are
  // started.
  EXPECT_EQ(IsTerminal(Standard(StandardStream::kError)), ::isatty(STDERR_FILENO) == 1);
}

TEST_F(OsFilesTest, PathsWithNoNativeFormNameNoFile) {
  // EF BF BD is U+FFFD, which a lossy conversion puts in place of an unpaired surrogate. The file
  // bears the name that such a conversion would give.
  WriteFileBytes(home() / "lone\xEF\xBF\xBD", "replacement twin");
  const UString lone = PathOf("lone") + char16_t(0xD800);
  const Expected<NativeName> native = ToNativeName(lone);
  EXPECT_FALSE(native.has_value());
  EXPECT_EQ(native.error(), std::errc::illegal_byte_sequence);
  // Opened with kCreateOrTruncate, so that a lossy name would empty the twin and the last check
  // would show it.
  const Expected<FileHandle> opened = OpenFile(
      lone,
      {.access = Access::kWrite, .disposition = Disposition::kCreateOrTruncate, .permissions = Permissions::kPrivate});
  EXPECT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), std::errc::illegal_byte_sequence);
  // For such a path the kind is simply missing, since no file can bear the name, while
  // GetFileStatus reports the error.
  EXPECT_EQ(KindOf(lone), PathKind::kMissing);
  EXPECT_EQ(GetFileStatus(lone, Links::kFollow).error(), std::errc::illegal_byte_sequence);
  // As a C string this path would end at the NUL and name the twin, so it is refused instead of
  // being cut short.
  EXPECT_EQ(GetFileStatus(PathOf("lone\xEF\xBF\xBD") + UString{u'\0', u'x'}, Links::kFollow).error(),
            std::errc::invalid_argument);
  EXPECT_EQ(ReadFileBytes(home() / "lone\xEF\xBF\xBD"), "replacement twin") << "the twin is untouched";
}

TEST_F(OsFilesTest, FileStatusTellsKindOwnerSizeAndTimes) {
  WriteFileBytes(home() / "clip.mov", "twelve bytes");
  std::filesystem::create_symlink(home() / "missing", home() / "dangling");
  const Expected<FileStatus> examined = GetFileStatus(PathOf("clip.mov"), Links::kFollow);
  ASSERT_FALSE(examined.error());
  const FileStatus& file = *examined;
  EXPECT_EQ(file.kind, PathKind::kFile);
  EXPECT_EQ(file.size, 12);
  EXPECT_TRUE(file.ownedByCurrentUser);
  EXPECT_TRUE(file.modification.has_value());

  const Expected<FileHandle> open = OpenFile(PathOf("clip.mov"), {});
  ASSERT_TRUE(open.has_value()) << open.error().message();
  const Expected<FileStatus> byDescriptor = GetFileStatus(*open);
  ASSERT_FALSE(byDescriptor.error());
  // Device and inode together identify a file, so both ways of asking must have met the same one.
  EXPECT_EQ(byDescriptor->inode, file.inode);
  EXPECT_EQ(byDescriptor->device, file.device);

  EXPECT_EQ(GetFileStatus(PathOf("dangling"), Links::kFollow).error(), std::errc::no_such_file_or_directory);
  // Not followed, the link itself is examined: it exists though its target does not, and it is
  // neither a file nor a folder.
  const Expected<FileStatus> link = GetFileStatus(PathOf("dangling"), Links::kDoNotFollow);
  EXPECT_FALSE(link.error());
  EXPECT_EQ(link->kind, PathKind::kOther);
  EXPECT_EQ(KindOf(PathOf("")), PathKind::kDirectory) << "home ends in its separator";
}

// A pipe takes at most its capacity at once, so a large write is written in
// many short pieces while the reader drains it.
TEST_F(OsFilesTest, WriteAllAndReadExactlyCarryEveryByteThroughShortTransfers) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  FileHandle readEnd = FileHandle::Adopt(ends[0]);
  FileHandle writeEnd = FileHandle::Adopt(ends[1]);
  std::string sent(1 << 20, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so shifted or
  // repeated bytes show up.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
  std::string received(sent.size(), '\0');
  std::error_code readError;
  // The reader needs a thread of its own: the 1,048,576 bytes are more than a pipe usually holds,
  // and a writer with nobody reading would block for good. readError is looked at only after the
  // join.
  std::thread reader([&] { readError = ReadExactly(readEnd, received.data(), received.size()); });
  EXPECT_FALSE(WriteAll(writeEnd, sent.data(), sent.size()));
  reader.join();
  EXPECT_FALSE(readError);
  EXPECT_TRUE(received == sent);

  writeEnd.Reset();  // the end of the data comes before the bytes asked for
  char more[4];
  // The pipe is drained and its writer closed, so the read meets the end of the data. The system
  // does not call that an error; ReadExactly reports it as io_error because bytes are missing.
  EXPECT_EQ(ReadExactly(readEnd, more, sizeof more), std::errc::io_error);
}

// The system takes a bounded number of pieces in one gathered write; more
// still arrive, all of them and in order.
TEST_F(OsFilesTest, WriteAllOfPiecesCarriesMoreThanOneCallTakes) {
  std::vector<std::string> texts;
  std::string expected;
  // 2000 pieces are more than the 1024 that Linux takes in one gathered write. The numbers in the
  // text show a lost or misplaced piece.
  for (int i = 0; i < 2000; ++i) {
    texts.push_back(std::to_string(i) + ",");
    expected += texts.back();
  }
  std::vector<std::span<const std::byte>> pieces;
  // The spans point into the strings, and short strings keep their text inside the object. So all
  // of texts must be built first: growing the vector now would leave the spans dangling.
  for (std::string& text : texts) pieces.push_back(std::as_bytes(std::span(text.data(), text.size())));
  Expected<FileHandle> opened = OpenFile(
      PathOf("pieces"),
      {.access = Access::kWrite, .disposition = Disposition::kCreateOrOpen, .permissions = Permissions::kPrivate});
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  FileHandle& file = *opened;
  const std::error_code written = WriteAll(file, pieces);
  EXPECT_FALSE(written) << written.message();
  file.Reset();
  EXPECT_TRUE(ReadFileBytes(home() / "pieces") == expected);
}

// A signal that reaches a writer blocked on a full pipe ends its gathered
// write short, inside a piece: the rest of that piece and the pieces after
// it still follow, in order.
TEST_F(OsFilesTest, WriteAllOfPiecesGoesOnFromInsideAPieceAfterAShortWrite) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  FileHandle readEnd = FileHandle::Adopt(ends[0]);
  const FileHandle writeEnd = FileHandle::Adopt(ends[1]);
  const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  std::vector<std::string> texts;
  std::string expected;
  for (char c : {'a', 'b', 'c', 'd'}) {
    // Each piece is longer than the pipe holds: with a capacity of 65,536 the first has 65,633
    // bytes, as 'a' is 97. A full pipe therefore leaves the writer inside the first piece.
    texts.emplace_back(static_cast<std::size_t>(capacity) + static_cast<std::size_t>(c), c);
    expected += texts.back();
  }
  std::vector<std::span<const std::byte>> pieces;
  for (const std::string& text : texts) pieces.push_back(std::as_bytes(std::span(text.data(), text.size())));
  // Without SA_RESTART, the interrupted write returns what it had written.
  struct sigaction interrupting {};
  // The handler does nothing but has to exist, because an ignored signal would not interrupt the
  // write.
  interrupting.sa_handler = [](int) {};
  sigemptyset(&interrupting.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR2, &interrupting, &previous), 0);
  // A writer with more to write than it should gets an error, not a signal,
  // once the reader has gone.
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  struct sigaction previousPipe {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignoring, &previousPipe), 0);
  std::error_code writeError;
  std::thread writer([&] { writeError = WriteAll(writeEnd, pieces); });
  // FIONREAD gives the number of bytes waiting in the pipe. Nothing is read until after the
  // signal, so once full it stays full.
  const auto pipeIsFull = [&] {
    int queued = 0;
    return ::ioctl(ends[0], FIONREAD, &queued) == 0 && queued >= capacity;
  };
  // The signal has to wait for this: sent earlier, it could reach the writer before it has written
  // anything, and no write would end short.
  EXPECT_TRUE(ozr::testing::Eventually(pipeIsFull)) << "the writer filled the pipe";
  ::pthread_kill(writer.native_handle(), SIGUSR2);
  std::string received(expected.size(), '\0');
  const std::error_code readError = ReadExactly(readEnd, received.data(), received.size());
  // Closed before the join, so that a writer with bytes left over gets an error instead of
  // blocking for good.
  readEnd.Reset();
  // The old handlers come back only after the writer has ended, since the default action of
  // SIGPIPE would end the whole process.
  writer.join();
  ::sigaction(SIGUSR2, &previous, nullptr);
  ::sigaction(SIGPIPE, &previousPipe, nullptr);
  EXPECT_FALSE(writeError) << writeError.message();
  EXPECT_FALSE(readError);
  EXPECT_TRUE(received == expected);
}

TEST_F(OsFilesTest, SetLengthCutsAndExtendsWithZeros) {
  WriteFileBytes(home() / "clip", "abcdef");
  const Expected<FileHandle> file = OpenFile(PathOf("clip"), {.access = Access::kReadWrite});
  ASSERT_TRUE(file.has_value()) << file.error().message();
  EXPECT_FALSE(SetLength(*file, 2));
  EXPECT_EQ(ReadFileBytes(home() / "clip"), "ab");
  // Going from 2 back to 4 bytes must not bring back the "cd" that was cut off.
  EXPECT_FALSE(SetLength(*file, 4));
  EXPECT_FALSE(SyncToDisk(*file));
  EXPECT_EQ(ReadFileBytes(home() / "clip"), std::string("ab\0\0", 4));
  EXPECT_EQ(SetLength(*file, -1), std::errc::invalid_argument);
}

TEST_F(OsFilesTest, MakeFoldersMakesWhatIsMissingAndRefusesWhatIsInTheWay) {
  WriteFileBytes(home() / "file", "x");
  std::filesystem::create_directory(home() / "there");
  std::filesystem::create_symlink(home() / "there", home() / "link to folder");
  // The name is taken, yet no folder is behind it, so MakeFolders gives file_exists. A link to a
  // folder counts as a folder already there.
  std::filesystem::create_symlink(home() / "nowhere", home() / "dangling");
  struct Case {
    const char* name;
    UString path;
    std::error_condition error;
    // Whether the call itself made the folder. It is false both for one already there and for a
    // failure, so the error has to be checked as well.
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
    const Expected<bool> made = MakeFolders(c.path);
    EXPECT_EQ(made.error(), c.error);
    EXPECT_EQ(made.value_or(false), c.made);
    if (!c.error) EXPECT_EQ(KindOf(c.path), PathKind::kDirectory);
  }
  const Expected<bool> made = MakeFolders(PathOf("a/b/c"));
  EXPECT_FALSE(made.error()) << "made again";
  EXPECT_FALSE(*made);
  EXPECT_EQ(KindOf(PathOf("file")), PathKind::kFile) << "the file is untouched";
}

TEST_F(OsFilesTest, AWaitSeesWhatAPipeHoldsAndWhenItsWriterHasGone) {
  Expected<Pipe> madePipe = MakePipe();
  ASSERT_FALSE(madePipe.error()) << madePipe.error().message();
  Pipe& pipe = *madePipe;
  ASSERT_TRUE(pipe.readEnd.IsOpen() && pipe.writeEnd.IsOpen());
  Expected<Pipe> madeOther = MakePipe();
  ASSERT_FALSE(madeOther.error()) << madeOther.error().message();
  Pipe& other = *madeOther;
  char byte = 0;
  // An empty pipe whose writer is still open answers with an error at once instead of holding the
  // caller.
  EXPECT_EQ(ReadSome(pipe.readEnd, &byte, 1).error(), std::errc::operation_would_block) << "not blocking";

  ReadWait waits[2] = {{pipe.readEnd}, {other.readEnd}};
  // With 0 the call returns at once even though nothing is ready. The tests pass -1 only when a
  // byte is already waiting.
  EXPECT_FALSE(WaitForReadable(waits, 0));
  EXPECT_EQ(waits[0].state, ReadState::kNothing) << "empty";
  EXPECT_EQ(waits[1].state, ReadState::kNothing);

  ASSERT_FALSE(WriteAll(other.writeEnd, "w", 1));
  EXPECT_FALSE(WaitForReadable(waits, -1));
  EXPECT_EQ(waits[0].state, ReadState::kNothing) << "each descriptor has a state of its own";
  EXPECT_EQ(waits[1].state, ReadState::kReadable);

  ASSERT_FALSE(WriteAll(pipe.writeEnd, "x", 1));
  // Set by hand to a value that the next wait would not give it: the span covers only waits[0], so
  // this entry must not be touched.
  waits[1].state = ReadState::kHungUp;
  EXPECT_FALSE(WaitForReadable(std::span(waits, 1), -1));
  EXPECT_EQ(waits[0].state, ReadState::kReadable);
  EXPECT_EQ(waits[1].state, ReadState::kHungUp) << "not waited for, left as it was";
  // Takes the only byte, so that after the writer closes, the wait sees the end of the data and
  // not data left over.
  EXPECT_FALSE(ReadSome(pipe.readEnd, &byte, 1).error());
  EXPECT_EQ(byte, 'x');

  pipe.writeEnd.Reset();
  EXPECT_FALSE(WaitForReadable(std::span(waits, 1), 0));
  // Either kReadable or kHungUp will do here, as long as the caller does not go on waiting.
  EXPECT_NE(waits[0].state, ReadState::kNothing) << "the end of the data is no wait";
  waits[0].file = FileRef::FromNative(1 << 20);  // no such file: hung up without data
  // A descriptor that is not open shows in the state of its own entry, and the wait as a whole
  // still succeeds.
  EXPECT_FALSE(WaitForReadable(std::span(waits, 1), 0));
  EXPECT_EQ(waits[0].state, ReadState::kHungUp);
}

TEST_F(OsFilesTest, SeekMovesFromTheStartTheCurrentPositionOrTheEnd) {
  WriteFileBytes(home() / "clip", "abcdef");
  const Expected<FileHandle> file = OpenFile(PathOf("clip"), {});
  ASSERT_TRUE(file.has_value()) << file.error().message();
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
  // The cases depend on their order, because each reads one byte and so moves on: after 'c' at 2
  // the position is 3, and 1 from there gives 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << static_cast<int>(c.from));
    const Expected<std::int64_t> position = Seek(*file, c.offset, c.from);
    EXPECT_EQ(position.value_or(-1), c.position);
    EXPECT_FALSE(position.error());
    // At the end ReadSome succeeds without storing a byte, so the 0 set here remains.
    char byte = 0;
    EXPECT_FALSE(ReadSome(*file, &byte, 1).error());
    EXPECT_EQ(byte, c.next);
  }
  const Expected<std::int64_t> before = Seek(*file, -1, SeekFrom::kStart);
  EXPECT_EQ(before.value_or(-1), -1);
  EXPECT_EQ(before.error(), std::errc::invalid_argument);
}

TEST_F(OsFilesTest, IsTerminalTellsATerminalFromOtherFiles) {
  WriteFileBytes(home() / "clip", "abc");
  const Expected<FileHandle> file = OpenFile(PathOf("clip"), {});
  ASSERT_TRUE(file.has_value()) << file.error().message();
  EXPECT_FALSE(IsTerminal(*file));
  // A FileRef that refers to no file gives a plain false.
  EXPECT_FALSE(IsTerminal(FileRef()));
  // Opens a pseudo-terminal, so the test needs no real one. O_NOCTTY keeps it from becoming the
  // controlling terminal of the test process.
  const FileHandle terminal = FileHandle::Adopt(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(terminal.IsOpen()) << LastError().message();
  EXPECT_TRUE(IsTerminal(terminal));
}

// A unique file is made beside others with mode 0600 and a name of its own;
// names are added, removed and moved without ever replacing a file.
TEST_F(OsFilesTest, NamesAreMadeAddedMovedAndRemovedWithoutReplacingAFile) {
  const std::string folder = home().native();
  std::string first = folder + "/.clip.XXXXXX";
  std::string second = first;
  // MakeUniqueFile writes the chosen name over the XXXXXX in the string it is given, so first and
  // second hold real paths from here on.
  const Expected<FileHandle> made = MakeUniqueFile(first);
  ASSERT_TRUE(made.has_value()) << made.error().message();
  const Expected<FileHandle> another = MakeUniqueFile(second);
  ASSERT_TRUE(another.has_value()) << another.error().message();
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find("XXXXXX"), std::string::npos);
  Expected<FileStatus> status = GetFileStatus(*made);
  ASSERT_FALSE(status.error());
  EXPECT_EQ(status->permissions, 0600u);
  EXPECT_FALSE(SetPermissions(*made, 0640u));
  status = GetFileStatus(*made);
  ASSERT_FALSE(status.error());
  EXPECT_EQ(status->permissions, 0640u);

  ASSERT_FALSE(WriteAll(*made, "first", 5));
  ASSERT_FALSE(WriteAll(*another, "second", 6));
  const std::string target = folder + "/clip";
  // The file now has two names, and first is still one of them until RemoveName takes it away.
  EXPECT_FALSE(AddName(first, target));
  EXPECT_EQ(AddName(second, target), std::errc::file_exists);
  EXPECT_EQ(ReadFileBytes(home() / "clip"), "first");

  // Starts as true, so that the checks below show the call setting it to false even when the move
  // is refused.
  bool oldNameLeft = true;
  EXPECT_EQ(MoveWithoutReplacing(second, target, oldNameLeft), std::errc::file_exists);
  EXPECT_FALSE(oldNameLeft);
  EXPECT_EQ(ReadFileBytes(home() / "clip"), "first");
  EXPECT_EQ(ReadFileBytes(second), "second");
  const std::string moved = folder + "/moved";
  EXPECT_FALSE(MoveWithoutReplacing(second, moved, oldNameLeft));
  EXPECT_EQ(ReadFileBytes(home() / "moved"), "second");
  // PathOf puts home() in front, so only the last part of the path is passed on.
  EXPECT_EQ(KindOf(PathOf(std::filesystem::path(second).filename().string())), PathKind::kMissing);

  EXPECT_FALSE(RemoveName(first));
  EXPECT_EQ(RemoveName(first), std::errc::no_such_file_or_directory);
  EXPECT_EQ(RemoveName(folder), std::errc::is_a_directory);
  EXPECT_EQ(ReadFileBytes(home() / "clip"), "first") << "the other name keeps the file";
}

// A complete file appears with all its bytes, under its name only, and never
// replaces what has the name already.
TEST_F(OsFilesTest, MakeCompleteFileAppearsWholeWithoutReplacing) {
  // The span only points at the text, which must outlive the call; the literals used here do.
  const auto bytes = [](std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); };
  const std::string target = home().native() + "/log";
  ASSERT_FALSE(MakeCompleteFile(target, bytes("first")));
  EXPECT_EQ(ReadFileBytes(home() / "log"), "first");
  const mode_t umask = ::umask(0);
  ::umask(umask);
  const Expected<FileStatus> status = GetFileStatus(PathOf("log"), Links::kFollow);
  ASSERT_FALSE(status.error());
  // The file gets the mode of any newly created file, not the 0600 that MakeUniqueFile gives.
  EXPECT_EQ(status->permissions, 0666u & ~static_cast<unsigned>(umask));

  EXPECT_EQ(MakeCompleteFile(target, bytes("second")), std::errc::file_exists);
  EXPECT_EQ(ReadFileBytes(home() / "log"), "first");
  const std::string inMissingFolder = home().native() + "/missing/log";
  EXPECT_EQ(MakeCompleteFile(inMissingFolder, bytes("third")), std::errc::no_such_file_or_directory);
  {
    // A name without a folder is made in the working folder.
    const ozr::testing::ScopedWorkingFolder working(home());
    ASSERT_FALSE(MakeCompleteFile("plain", bytes("")));
  }
  EXPECT_EQ(ReadFileBytes(home() / "plain"), "");
  // Any helper file must be gone, also after the refused call. Folder entries come in no fixed
  // order, hence the sort.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(home())) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"log", "plain"})) << "nothing else is left in the folder";
}

TEST(FileHandleTest, ClosesWhatItOwnsOnceAndGivesUpWhatItReleases) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // Declared outside the block, so that it still owns the descriptor after first has been
  // destroyed.
  FileHandle moved;
  {
    FileHandle first = FileHandle::Adopt(ends[0]);
    moved = std::move(first);
    EXPECT_FALSE(first.IsOpen());
  }
  // F_GETFD fails with -1 for a descriptor that is not open, which makes it a test for whether the
  // number is still in use.
  EXPECT_NE(::fcntl(ends[0], F_GETFD), -1) << "the moved-from owner closed it";
  moved.Reset();
  EXPECT_EQ(::fcntl(ends[0], F_GETFD), -1);
  {
    FileHandle released = FileHandle::Adopt(ends[1]);
    EXPECT_EQ(released.Release(), ends[1]);
  }
  // After Release the handle's destructor has nothing to close, so the descriptor is still open
  // and the test closes it by hand.
  EXPECT_NE(::fcntl(ends[1], F_GETFD), -1);
  ::close(ends[1]);
}

// The lock holds across processes: a child cannot take it while the parent
// holds it, and gets it once the parent lets go.
TEST_F(OsFilesTest, LockExclusiveKeepsOtherProcessesOut) {
  const Expected<FileHandle> held = OpenFile(
      PathOf("lock"),
      {.access = Access::kReadWrite, .disposition = Disposition::kCreateOrOpen, .permissions = Permissions::kPrivate});
  ASSERT_TRUE(held.has_value()) << held.error().message();
  ASSERT_FALSE(LockExclusive(*held));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The child opens the file for itself, so that it competes for the lock instead of relying on
    // the handle inherited from the parent.
    const Expected<FileHandle> own = OpenFile(PathOf("lock"), {.access = Access::kReadWrite});
    // The child leaves through _exit, which skips destructors and the test runner's own exit work.
    // Its status tells what failed: 1 for the open or the first try, 3 for the message, 2 for the
    // final lock.
    if (!own || TryLockExclusive(*own) != std::errc::operation_would_block) ::_exit(1);
    ::close(ready[0]);
    // The byte tells the parent that the try was refused. The parent holds the lock until it has
    // read it, so the try cannot come too late.
    if (::write(ready[1], "w", 1) != 1) ::_exit(3);
    ::_exit(LockExclusive(*own) ? 2 : 0);  // waits for the parent
  }
  ::close(ready[1]);
  // The parent has closed its own write end, so if the child exits early the read returns 0
  // instead of blocking.
  char byte;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the child took the held lock";
  ::close(ready[0]);
  Unlock(*held);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(LocalTimeTest, ConvertsThroughTheTimeZoneInEffect) {
  // In this notation the sign is reversed: UTC-2 is two hours ahead of UTC. The time below is
  // 01:00 on the second day of 1970 in UTC, hence 03:00 here, and tm_year counts from 1900.
  const ozr::testing::ScopedTimeZone zone("UTC-2");
  const Expected<std::tm> local = ToLocalTime(86400 + 3600);
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->tm_year, 70);
  EXPECT_EQ(local->tm_mday, 2);
  EXPECT_EQ(local->tm_hour, 3);
  EXPECT_FALSE(ToLocalTime(0x7FFFFFFFFFFFFFFFLL).has_value()) << "a year beyond the calendar";
  EXPECT_GT(CurrentTime(), 1'600'000'000);
}

}  // namespace
}  // namespace qelcore::os
