#include <qelcore/filesupport/ReplaceFileContents.h>

#include <qelcore/filesupport/FileException.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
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

// An unpaired surrogate has no form in the file system's names: the save is
// refused with that reason, whether it is in the name or in the folder's, and
// nothing under another name is made.
TEST_F(AtomicFileTest, APathThatNamesNoFileIsRefusedAndNothingIsMade) {
  fs::create_directory(home() / "folder");
  for (const UString& path : {PathText(home() / "folder") + u"/OZRPrefs\xD800.xml",
                              PathText(home() / "folder") + u"\xD800/OZRPrefs.xml"}) {
    try {
      ReplaceFileContents(File(path), "new content");
      ADD_FAILURE() << "the replacement succeeded";
    } catch (const file_exception& error) {
      EXPECT_EQ(error.Path(), path);
      EXPECT_EQ(error.Code(), std::errc::illegal_byte_sequence);
    }
  }
  EXPECT_EQ(FolderEntries(home()), std::vector<std::string>{"folder"});
  EXPECT_TRUE(fs::is_empty(home() / "folder"));
}

// A target that is a symbolic link (a preferences file kept with the user's
// other settings elsewhere, say): the file at the end of the chain of links
// is replaced, in its own folder, and every link stays as it was. A chain
// that ends nowhere, runs in a loop or ends at a folder is refused, and
// nothing is made.
TEST_F(AtomicFileTest, ALinkedTargetIsReplacedWhereTheLinksLeadAndTheLinksStay) {
  const fs::path app = home() / "app";
  const fs::path dotfiles = home() / "dotfiles";
  struct Link {
    fs::path at;
    fs::path to;  // the link's text, relative ones to the link's own folder
  };
  struct Case {
    const char* name;
    std::vector<Link> links;  // the first one is the target
    fs::path file;            // the file replaced, or empty when refused
    std::errc error;
  } const cases[] = {
      {"a plain file", {}, app / "OZRPrefs.xml", std::errc()},
      {"a link to a file in another folder",
       {{app / "OZRPrefs.xml", dotfiles / "OZRPrefs.xml"}},
       dotfiles / "OZRPrefs.xml",
       std::errc()},
      {"a relative link", {{app / "OZRPrefs.xml", "../dotfiles/prefs.xml"}}, dotfiles / "prefs.xml", std::errc()},
      {"a chain of links, the last one relative to its own folder",
       {{app / "OZRPrefs.xml", dotfiles / "current"}, {dotfiles / "current", "versions/OZRPrefs-2.xml"}},
       dotfiles / "versions/OZRPrefs-2.xml",
       std::errc()},
      {"a dangling link", {{app / "OZRPrefs.xml", dotfiles / "missing.xml"}}, {}, std::errc::no_such_file_or_directory},
      {"a loop",
       {{app / "OZRPrefs.xml", dotfiles / "back"}, {dotfiles / "back", "../app/OZRPrefs.xml"}},
       {},
       std::errc::too_many_symbolic_link_levels},
      {"a link to a folder", {{app / "OZRPrefs.xml", dotfiles / "versions"}}, {}, std::errc::is_a_directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(app);
    fs::remove_all(dotfiles);
    fs::create_directories(app);
    fs::create_directories(dotfiles / "versions");
    if (!c.file.empty()) {
      WriteFileBytes(c.file, "old");
      fs::permissions(c.file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    for (const Link& link : c.links) fs::create_symlink(link.to, link.at);
    const std::vector<std::string> folders[] = {FolderEntries(app), FolderEntries(dotfiles),
                                                FolderEntries(dotfiles / "versions")};

    const fs::path target = app / "OZRPrefs.xml";
    try {
      ReplaceFileContents(File(PathText(target)), "new");
      EXPECT_EQ(c.error, std::errc()) << "the replacement succeeded";
    } catch (const file_exception& error) {
      EXPECT_EQ(error.Code(), c.error) << error.what();
      EXPECT_EQ(error.Path(), PathText(target));
    }
    if (!c.file.empty()) {
      EXPECT_EQ(ReadFileBytes(c.file), "new");
      EXPECT_EQ(PermissionBits(c.file), 0640);
    }
    for (const Link& link : c.links) {
      EXPECT_TRUE(fs::is_symlink(link.at)) << link.at;
      if (fs::is_symlink(link.at)) EXPECT_EQ(fs::read_symlink(link.at), link.to);
    }
    EXPECT_EQ(FolderEntries(app), folders[0]) << "something made or left beside the link";
    EXPECT_EQ(FolderEntries(dotfiles), folders[1]);
    EXPECT_EQ(FolderEntries(dotfiles / "versions"), folders[2]);
  }
}

// A process killed in the middle of a save leaves the old or the new file and
// nothing else: whatever a killed save leaves, the next save clears away.
TEST_F(AtomicFileTest, SavesKilledAtRandomLeaveNoTemporaryBehind) {
  const fs::path target = home() / "OZRPrefs.xml";
  const std::string older(1 << 20, 'o');
  const std::string newer(1 << 20, 'n');
  WriteFileBytes(target, older);
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
  constexpr int kKills = 60;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (bool sync = false;; sync = !sync) ReplaceFileContents(File(PathText(target)), sync ? newer : older, sync);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string left = ReadFileBytes(target);
    ASSERT_TRUE(left == older || left == newer) << "the target is whole after kill " << kill;
  }

  ReplaceFileContents(File(PathText(target)), "whole");
  EXPECT_EQ(ReadFileBytes(target), "whole");
  EXPECT_EQ(FolderEntries(home()), std::vector<std::string>{"OZRPrefs.xml"}) << "temporaries left behind";
}

// What a save takes for a killed save's leftover: a temporary of the same
// target that no process holds. A temporary held by a living save, and
// anything else, stays.
TEST_F(AtomicFileTest, ASaveRemovesOnlyTheTemporariesThatNoProcessHolds) {
  const fs::path target = home() / "OZRPrefs.xml";
  WriteFileBytes(target, "old");
  struct Entry {
    const char* name;
    bool removed;
  } const entries[] = {
      {".OZRPrefs.xml.k1LLed", true},    // left by a killed save
      {".OZRPrefs.xml.Held42", false},   // held by a living save
      {".OZRPrefs.xml.backup1", false},  // not the temporaries' form
      {".OZRPrefs.xml.ab-12c", false},
      {".Other.xml.k1LLed", false},      // another target's
      {"OZRPrefs.xml.k1LLed", false},
  };
  for (const Entry& entry : entries) WriteFileBytes(home() / entry.name, "leftover");
  fs::create_directory(home() / ".OZRPrefs.xml.Folder");
  fs::create_symlink(home() / ".Other.xml.k1LLed", home() / ".OZRPrefs.xml.Linked");
  const int held = ::open((home() / ".OZRPrefs.xml.Held42").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ReplaceFileContents(File(PathText(target)), "new", false);
  ::close(held);
  EXPECT_EQ(ReadFileBytes(target), "new");
  for (const Entry& entry : entries) EXPECT_EQ(fs::exists(home() / entry.name), !entry.removed) << entry.name;
  EXPECT_TRUE(fs::is_directory(home() / ".OZRPrefs.xml.Folder"));
  EXPECT_TRUE(fs::is_symlink(home() / ".OZRPrefs.xml.Linked"));
}

}  // namespace
}  // namespace qelcore::filesupport
