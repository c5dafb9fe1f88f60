#include <qelcore/filesupport/AtomicFile.h>

#include <qelcore/filesupport/FileException.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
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
using testing::FolderEntries;
using testing::PathText;
using testing::RunningAsRoot;

mode_t PermissionBits(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

class AtomicFileTest : public ozr::testing::TempHomeTest {};

TEST_F(AtomicFileTest, CreatesANewFileWithThePlainNewFileMode) {
  const std::string bytes("<?xml version='1.0'?>\r\n\0\xFF", 25);
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "synced" : "not synced");
    const fs::path target = home() / (sync ? "synced.xml" : "unsynced.xml");
    ReplaceFileContents(File(PathText(target)), bytes, sync);
    EXPECT_EQ(ReadFileBytes(target), bytes);
    EXPECT_EQ(PermissionBits(target), 0666 & ~CurrentUmask());
  }
  EXPECT_EQ(FolderEntries(home()), (std::vector<std::string>{"synced.xml", "unsynced.xml"})) << "temporary left";
}

TEST_F(AtomicFileTest, ReplacesAnExistingFileKeepingItsPermissions) {
  const fs::path target = home() / "OZRPrefs.xml";
  WriteFileBytes(target, std::string(4096, 'o'));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ReplaceFileContents(File(PathText(target)), "new");
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(PermissionBits(target), 0640);

  ReplaceFileContents(File(PathText(target)), "");
  EXPECT_EQ(ReadFileBytes(target), "");
  EXPECT_EQ(FolderEntries(home()), std::vector<std::string>{"OZRPrefs.xml"});
}

TEST_F(AtomicFileTest, FailureLeavesTheOldFileAndNoTemporary) {
  fs::create_directories(home() / "target-is-folder/OZRPrefs.xml");
  WriteFileBytes(home() / "target-is-folder/OZRPrefs.xml/inside", "inner");
  fs::create_directory(home() / "read-only-folder");
  WriteFileBytes(home() / "read-only-folder/OZRPrefs.xml", "old content");
  fs::permissions(home() / "read-only-folder", fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    const char* name;
    fs::path folder;
    bool needsPermissionChecks;
  } const cases[] = {
      {"target is a folder", home() / "target-is-folder", false},
      {"folder is read-only", home() / "read-only-folder", true},
      {"folder is missing", home() / "missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissionChecks && RunningAsRoot()) continue;
    const fs::path target = c.folder / "OZRPrefs.xml";
    const bool folderExists = fs::exists(c.folder);
    const std::vector<std::string> before = folderExists ? FolderEntries(c.folder) : std::vector<std::string>{};
    try {
      ReplaceFileContents(File(PathText(target)), "new content");
      ADD_FAILURE() << "the replacement succeeded";
    } catch (const file_exception& error) {
      EXPECT_EQ(error.Path(), PathText(target));
      EXPECT_FALSE(error.Reason().empty());
    }
    if (folderExists) EXPECT_EQ(FolderEntries(c.folder), before) << "temporary left behind";
  }
  EXPECT_EQ(ReadFileBytes(home() / "target-is-folder/OZRPrefs.xml/inside"), "inner");
  EXPECT_EQ(ReadFileBytes(home() / "read-only-folder/OZRPrefs.xml"), "old content");
  EXPECT_FALSE(fs::exists(home() / "missing"));
}

}  // namespace
}  // namespace qelcore::filesupport
