/*
 * Checks that a file moves only onto a name that nothing holds. A refused move throws a
 * file_exception with the target's path and file_exists, and leaves both the source and the target
 * as they were.
 */
#include <qelcore/filesupport/MoveWithoutReplacing.h>

#include <qelcore/filesupport/FileException.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "FileTestSupport.h"
#include "TempHome.h"

namespace qelcore::filesupport {
namespace {

namespace fs = std::filesystem;
using ozr::testing::FolderEntries;
using ozr::testing::ReadFileBytes;
using ozr::testing::WriteFileBytes;
using testing::PathText;

class MoveWithoutReplacingTest : public ozr::testing::TempHomeTest {};

TEST_F(MoveWithoutReplacingTest, MovesOntoAFreePathOnly) {
  WriteFileBytes(home() / ".clip.mp4.partial", "finished");
  MoveWithoutReplacing(File(PathText(home() / ".clip.mp4.partial")), File(PathText(home() / "clip.mp4")));
  // The listing also shows that the old name has gone.
  EXPECT_EQ(FolderEntries(home()), std::vector<std::string>{"clip.mp4"});
  EXPECT_EQ(ReadFileBytes(home() / "clip.mp4"), "finished");

  // Whatever is at the target stays, and so does the file to move.
  fs::create_directory(home() / "folder.mp4");
  // Nothing is behind this link, so a check that follows links would take the name for free,
  // though the link itself holds it.
  fs::create_symlink(home() / "missing", home() / "dangling.mp4");
  for (const char* taken : {"clip.mp4", "folder.mp4", "dangling.mp4"}) {
    SCOPED_TRACE(taken);
    // Written anew for each target, so that no case depends on how the one before it ended.
    WriteFileBytes(home() / ".next.partial", "next");
    try {
      MoveWithoutReplacing(File(PathText(home() / ".next.partial")), File(PathText(home() / taken)));
      ADD_FAILURE() << "the move replaced what was there";
    } catch (const file_exception& error) {
      EXPECT_EQ(error.Path(), PathText(home() / taken));
      EXPECT_EQ(error.Code(), std::errc::file_exists);
    }
    EXPECT_EQ(ReadFileBytes(home() / ".next.partial"), "next");
  }
  EXPECT_EQ(ReadFileBytes(home() / "clip.mp4"), "finished");
  EXPECT_TRUE(fs::is_directory(home() / "folder.mp4"));
  EXPECT_TRUE(fs::is_symlink(home() / "dangling.mp4"));
}

}  // namespace
}  // namespace qelcore::filesupport
