#include <qelcore/filesupport/OPlatformByteStream.h>

#include <qelcore/filesupport/FileException.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "FileTestSupport.h"
#include "TempHome.h"

namespace qelcore::filesupport {
namespace {

namespace fs = std::filesystem;
using ozr::testing::ReadFileBytes;
using ozr::testing::WriteFileBytes;
using testing::PathText;
using testing::RunningAsRoot;

class ByteStreamTest : public ozr::testing::TempHomeTest {
 protected:
  fs::path LogPath() const { return home() / "log.txt"; }
  std::unique_ptr<OPlatformByteStream> Open() {
    return std::make_unique<OPlatformByteStream>(File(PathText(LogPath())), OPlatformByteStream::kWriteExisting);
  }
  static void Write(OPlatformByteStream& stream, const std::string& bytes) {
    stream.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
};

TEST_F(ByteStreamTest, AppendKeepsContentAndReachesTheFileAtOnce) {
  WriteFileBytes(LogPath(), std::string("\xFF\xFE"
                                        "abc",
                                        5));
  auto stream = Open();
  EXPECT_EQ(stream->GetLength(), 5);
  EXPECT_EQ(stream->GetPosition(), 0);
  EXPECT_EQ(ReadFileBytes(LogPath()), std::string("\xFF\xFE"
                                                  "abc",
                                                  5))
      << "opening changed the file";

  stream->SetPosition(stream->GetLength());
  Write(*stream, std::string("d\0e", 3));
  EXPECT_EQ(stream->GetPosition(), 8);
  EXPECT_EQ(stream->GetLength(), 8);
  // Unbuffered: another reader sees the bytes while the stream is still open.
  EXPECT_EQ(ReadFileBytes(LogPath()), std::string("\xFF\xFE"
                                                  "abcd\0e",
                                                  8));
  stream->Flush();
  stream.reset();
  EXPECT_EQ(ReadFileBytes(LogPath()), std::string("\xFF\xFE"
                                                  "abcd\0e",
                                                  8));

  // A second stream appends after the first one's bytes.
  stream = Open();
  stream->SetPosition(stream->GetLength());
  Write(*stream, "f");
  stream.reset();
  EXPECT_EQ(ReadFileBytes(LogPath()), std::string("\xFF\xFE"
                                                  "abcd\0ef",
                                                  9));
}

TEST_F(ByteStreamTest, AppendingCreatesAMissingFileAndWritesAtTheEndWhereverItIs) {
  OPlatformByteStream appending(File(PathText(LogPath())), OPlatformByteStream::kAppend);
  EXPECT_EQ(ReadFileBytes(LogPath()), "") << "created empty";
  // Another writer grows the file behind the appending stream's back.
  auto other = Open();
  Write(*other, "abc");
  const auto bytes = [](std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); };
  appending.WriteTogether(bytes("d"), bytes("ef"));
  appending.SetPosition(0);
  Write(appending, "g");
  EXPECT_EQ(ReadFileBytes(LogPath()), "abcdefg");

  // An existing file is kept, never emptied.
  OPlatformByteStream again(File(PathText(LogPath())), OPlatformByteStream::kAppend);
  again.WriteTogether(bytes(""), bytes("h"));
  EXPECT_EQ(ReadFileBytes(LogPath()), "abcdefgh");
}

TEST_F(ByteStreamTest, ManyPiecesAreWrittenInOrderBeyondOneSystemCallsWorth) {
  // More pieces than one system call takes, some of them empty.
  std::string expected;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < OPlatformByteStream::kMaxPiecesPerSystemWrite * 2 + 3; ++i) {
    texts.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + ",");
    expected += texts.back();
  }
  std::vector<std::span<const std::byte>> pieces;
  for (const std::string& text : texts) pieces.push_back(std::as_bytes(std::span(text.data(), text.size())));
  OPlatformByteStream appending(File(PathText(LogPath())), OPlatformByteStream::kAppend);
  appending.WriteTogether(pieces);
  EXPECT_EQ(ReadFileBytes(LogPath()), expected);
}

TEST_F(ByteStreamTest, PositionAndLength) {
  WriteFileBytes(LogPath(), "abcdef");
  auto stream = Open();
  stream->SetPosition(1);
  Write(*stream, "XY");
  EXPECT_EQ(ReadFileBytes(LogPath()), "aXYdef");

  stream->SetLength(2);
  EXPECT_EQ(stream->GetLength(), 2);
  EXPECT_EQ(stream->GetPosition(), 3) << "SetLength moved the position";
  Write(*stream, "Z");
  EXPECT_EQ(ReadFileBytes(LogPath()), std::string("aX\0Z", 4));

  stream->SetLength(6);
  EXPECT_EQ(ReadFileBytes(LogPath()), std::string("aX\0Z\0\0", 6));
  stream->SetPosition(8);
  Write(*stream, "!");
  EXPECT_EQ(ReadFileBytes(LogPath()), std::string("aX\0Z\0\0\0\0!", 9));

  EXPECT_THROW(stream->SetPosition(-1), file_exception);
  EXPECT_THROW(stream->SetLength(-1), file_exception);
  Write(*stream, "");
  EXPECT_EQ(stream->GetLength(), 9);
}

TEST_F(ByteStreamTest, LargeWriteArrivesWhole) {
  WriteFileBytes(LogPath(), "");
  std::string bytes(8 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  auto stream = Open();
  Write(*stream, bytes);
  EXPECT_EQ(stream->GetLength(), static_cast<std::int64_t>(bytes.size()));
  stream.reset();
  EXPECT_TRUE(ReadFileBytes(LogPath()) == bytes);
}

TEST_F(ByteStreamTest, OpeningIsRefusedWithTheReason) {
  fs::create_directory(home() / "folder");
  WriteFileBytes(home() / "read-only", "keep");
  fs::permissions(home() / "read-only", fs::perms::owner_read);
  WriteFileBytes(home() / "writable", "keep");
  // A FIFO without a reader fails the open at once; with one it opens, and is
  // then refused as no regular file.
  ASSERT_EQ(::mkfifo((home() / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((home() / "read-fifo").c_str(), 0600), 0);
  const int reader = ::open((home() / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct Case {
    const char* name;
    fs::path path;
    int flags;
    std::errc reason;
    bool needsPermissionChecks;
  } const cases[] = {
      {"missing file", home() / "missing", OPlatformByteStream::kWriteExisting, std::errc::no_such_file_or_directory,
       false},
      {"folder", home() / "folder", OPlatformByteStream::kWriteExisting, std::errc::is_a_directory, false},
      {"read-only file", home() / "read-only", OPlatformByteStream::kWriteExisting, std::errc::permission_denied, true},
      {"unknown flags", home() / "writable", 0, std::errc::invalid_argument, false},
      {"FIFO without reader", home() / "fifo", OPlatformByteStream::kWriteExisting,
       std::errc::no_such_device_or_address, false},
      {"FIFO without reader, appending", home() / "fifo", OPlatformByteStream::kAppend,
       std::errc::no_such_device_or_address, false},
      {"FIFO with a reader", home() / "read-fifo", OPlatformByteStream::kWriteExisting, std::errc::invalid_argument,
       false},
      {"FIFO with a reader, appending", home() / "read-fifo", OPlatformByteStream::kAppend, std::errc::invalid_argument,
       false},
      {"folder, appending", home() / "folder", OPlatformByteStream::kAppend, std::errc::is_a_directory, false},
      {"missing folder, appending", home() / "missing" / "log.txt", OPlatformByteStream::kAppend,
       std::errc::no_such_file_or_directory, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissionChecks && RunningAsRoot()) continue;
    try {
      OPlatformByteStream stream(File(PathText(c.path)), c.flags);
      ADD_FAILURE() << "the stream opened";
    } catch (const file_exception& error) {
      EXPECT_EQ(error.Path(), PathText(c.path));
      EXPECT_EQ(error.Code(), c.reason);
    }
  }
  ::close(reader);
  EXPECT_FALSE(fs::exists(home() / "missing")) << "opening created the file";
  EXPECT_EQ(ReadFileBytes(home() / "read-only"), "keep");
  EXPECT_EQ(ReadFileBytes(home() / "writable"), "keep");
}

// An unpaired surrogate has no form in the file system's names: the stream
// refuses it with that reason, and no file under another name is made.
TEST_F(ByteStreamTest, APathThatNamesNoFileIsRefusedAndNothingIsMade) {
  const File file(PathText(home()) + u"/log\xD800.txt");
  for (const int flags : {OPlatformByteStream::kWriteExisting, OPlatformByteStream::kAppend}) {
    SCOPED_TRACE(flags);
    for (const bool converted : {false, true}) {
      SCOPED_TRACE(converted ? "name converted beforehand" : "file alone");
      try {
        if (converted) {
          const qelcore::os::NativeName openName = OPlatformByteStream::OpenName(file);
          OPlatformByteStream stream(file, openName, flags);
        } else {
          OPlatformByteStream stream(file, flags);
        }
        ADD_FAILURE() << "the stream opened";
      } catch (const file_exception& error) {
        EXPECT_EQ(error.Path(), file.FullPath());
        EXPECT_EQ(error.Code(), std::errc::illegal_byte_sequence);
      }
    }
  }
  EXPECT_TRUE(fs::is_empty(home()));
}

}  // namespace
}  // namespace qelcore::filesupport
