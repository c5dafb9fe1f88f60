/*
 * Checks how file and folder paths are split and joined as text, and what creating and deleting
 * does on disk. The FilePartsTest cases touch no files, so their paths need not exist. The others
 * work in the temporary home folder of their fixture and compare the result of a call with what
 * std::filesystem or a direct read of the bytes shows. Failures are expected as file_exception or
 * dir_exception, and several cases also make sure that a refused call left existing content alone.
 */
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/FileException.h>

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FileBytes.h"
#include "FileTestSupport.h"
#include "TempHome.h"

namespace qelcore::filesupport {
namespace {

namespace fs = std::filesystem;
using ozr::testing::FolderEntries;
using ::testing::HasSubstr;
using testing::PathText;
using testing::RunningAsRoot;

// The extension starts at the last dot of the name, dot included, and dots in folder names do not
// count: /v1.2/file has none. A dot that only leads the name starts no extension either, so
// .profile is all title while .cache.db splits into .cache and .db. The name .. is all title too.
TEST(FilePartsTest, NameTitleExtensionAndParent) {
  struct Case {
    const char16_t* path;
    const char16_t* name;
    const char16_t* title;
    const char16_t* extension;
    const char16_t* parent;
  } const cases[] = {
      {u"/media/clip.mov", u"clip.mov", u"clip", u".mov", u"/media"},
      {u"/media/archive.tar.gz", u"archive.tar.gz", u"archive.tar", u".gz", u"/media"},
      {u"/home/u/.profile", u".profile", u".profile", u"", u"/home/u"},
      {u"/home/u/.cache.db", u".cache.db", u".cache", u".db", u"/home/u"},
      {u"/a/..old.txt", u"..old.txt", u"..old", u".txt", u"/a"},
      {u"/a/README", u"README", u"README", u"", u"/a"},
      {u"/a/notes.", u"notes.", u"notes", u".", u"/a"},
      {u"/a/..", u"..", u"..", u"", u"/a"},
      {u"/v1.2/file", u"file", u"file", u"", u"/v1.2"},
      {u"/clip.mov", u"clip.mov", u"clip", u".mov", u"/"},
      {u"clip.mov", u"clip.mov", u"clip", u".mov", u""},
      {u"rel/dir/clip.MOV", u"clip.MOV", u"clip", u".MOV", u"rel/dir"},
      {u"/a/\u00e9t\u00e9.w\u00e4v", u"\u00e9t\u00e9.w\u00e4v", u"\u00e9t\u00e9", u".w\u00e4v", u"/a"},
  };
  for (const Case& c : cases) {
    const File file{UString(c.path)};
    SCOPED_TRACE(utility::UTF16ToUTF8(c.path));
    EXPECT_EQ(file.FullPath(), c.path);
    EXPECT_EQ(file.GetName(), c.name);
    EXPECT_EQ(file.GetTitle(), c.title);
    EXPECT_EQ(file.GetExtension(false), c.extension);
    const UString extension(c.extension);
    // With true the dot is left out: .mov gives mov and a lone dot gives an empty text. The empty
    // extension is handled apart because substr(1) throws on an empty string.
    EXPECT_EQ(file.GetExtension(true), extension.empty() ? extension : extension.substr(1));
    EXPECT_EQ(file.Parent().FullPath(), c.parent);
    // Title and extension must add up to the name again in every row, which is why notes. has a
    // lone dot as its extension.
    EXPECT_EQ(file.GetTitle() + file.GetExtension(false), file.GetName());
  }
}

TEST(FilePartsTest, JoiningFoldersAndNames) {
  EXPECT_EQ(File(Dir(u"/media"), u"clip.mov").FullPath(), u"/media/clip.mov");
  // Dir drops trailing separators but keeps a root as a single one, and joining adds a separator
  // only where none is there: /media/// leads to /media/clip.mov, and / to /clip.mov.
  EXPECT_EQ(File(Dir(u"/media///"), u"clip.mov").FullPath(), u"/media/clip.mov");
  EXPECT_EQ(File(Dir(u"/"), u"clip.mov").FullPath(), u"/clip.mov");
  // An empty folder adds no separator, which would turn the relative name into one at the root.
  EXPECT_EQ(File(Dir(), u"clip.mov").FullPath(), u"clip.mov");
  EXPECT_EQ(File(Dir(u"/media"), u"clip.mov").Parent(), Dir(u"/media"));

  EXPECT_EQ(Dir(u"/a/b/").FullPath(), u"/a/b");
  EXPECT_EQ(Dir(u"/").FullPath(), u"/");
  EXPECT_EQ(Dir(u"///").FullPath(), u"/");
  EXPECT_EQ(Dir(Dir(u"/a"), u"b").FullPath(), u"/a/b");
  EXPECT_EQ(Dir(Dir(u"/"), u"b").FullPath(), u"/b");
  // An empty subfolder must not leave a separator at the end.
  EXPECT_EQ(Dir(Dir(u"/a"), u"").FullPath(), u"/a");
  EXPECT_EQ(Dir(Dir(u"/a"), u"b/c/").FullPath(), u"/a/b/c");
  EXPECT_TRUE(Dir().FullPath().empty());
  // A file path keeps its exact text, so its length is that of the path given.
  EXPECT_EQ(File(UString(u"/a//b.mov")).FullPath(), u"/a//b.mov");
}

class FileAndDirTest : public ozr::testing::TempHomeTest {};

TEST_F(FileAndDirTest, FileCreateExistsDelete) {
  const File file(Dir(PathText(home())), u"clip.mov");
  EXPECT_FALSE(file.Exists());
  file.Create(false);
  EXPECT_TRUE(file.Exists());
  EXPECT_EQ(ozr::testing::ReadFileBytes(home() / "clip.mov"), "");

  // Create(false) empties an existing file; Create(true) refuses it.
  ozr::testing::WriteFileBytes(home() / "clip.mov", "content");
  file.Create(false);
  EXPECT_EQ(ozr::testing::ReadFileBytes(home() / "clip.mov"), "");
  ozr::testing::WriteFileBytes(home() / "clip.mov", "content");
  // A try block instead of EXPECT_THROW, since the path and the code of the exception are checked
  // too. ADD_FAILURE is reached only if nothing was thrown.
  try {
    file.Create(true);
    ADD_FAILURE() << "exclusive create of an existing file succeeded";
  } catch (const file_exception& error) {
    EXPECT_EQ(error.Path(), file.FullPath());
    EXPECT_EQ(error.Code(), std::errc::file_exists);
  }
  // The refusal must come before anything is emptied.
  EXPECT_EQ(ozr::testing::ReadFileBytes(home() / "clip.mov"), "content");

  file.Delete();
  EXPECT_FALSE(file.Exists());
  EXPECT_FALSE(fs::exists(home() / "clip.mov"));
  // What counts is that the file is gone, so a file that was not there is no error.
  EXPECT_NO_THROW(file.Delete()) << "deleting a missing file";
}

TEST_F(FileAndDirTest, FileErrorsNameThePathAndTheReason) {
  // Unlike Dir::Create, File::Create makes no missing parent folder. The error must carry the full
  // path of the file, not only of the folder that is missing.
  const File inMissingFolder(Dir(PathText(home() / "missing")), u"clip.mov");
  try {
    inMissingFolder.Create(false);
    ADD_FAILURE() << "create in a missing folder succeeded";
  } catch (const file_exception& error) {
    EXPECT_EQ(error.Path(), inMissingFolder.FullPath());
    EXPECT_EQ(std::string(error.PathUTF8()), (home() / "missing/clip.mov").string());
    EXPECT_EQ(error.Reason(), std::generic_category().message(ENOENT));
    EXPECT_THAT(error.what(), HasSubstr((home() / "missing/clip.mov").string()));
    EXPECT_THAT(error.what(), HasSubstr(error.Reason()));
  }
  EXPECT_FALSE(fs::exists(home() / "missing"));
}

TEST_F(FileAndDirTest, AFolderIsNotAFile) {
  fs::create_directory(home() / "folder");
  ozr::testing::WriteFileBytes(home() / "folder" / "inside", "x");
  // The path of a folder taken as a File: Exists says false, yet Delete throws rather than
  // treating it as missing, and the folder keeps its content.
  const File file(PathText(home() / "folder"));
  EXPECT_FALSE(file.Exists());
  EXPECT_THROW(file.Delete(), file_exception);
  EXPECT_THROW(file.Create(false), file_exception);
  EXPECT_TRUE(fs::is_directory(home() / "folder"));
  EXPECT_EQ(FolderEntries(home() / "folder"), std::vector<std::string>{"inside"});

  ozr::testing::WriteFileBytes(home() / "plain", "x");
  EXPECT_FALSE(Dir(PathText(home() / "plain")).Exists());
  EXPECT_TRUE(Dir(PathText(home() / "folder")).Exists());
}

TEST_F(FileAndDirTest, DirCreateMakesEveryMissingLevel) {
  // None of the three levels exists, so a single Create has to make a, then b, then c.
  const Dir nested(Dir(PathText(home())), u"a/b/c");
  EXPECT_FALSE(nested.Exists());
  nested.Create();
  EXPECT_TRUE(nested.Exists());
  EXPECT_TRUE(fs::is_directory(home() / "a/b/c"));
  // Creating can be repeated without error, for the last level as well as for one in the middle of
  // the path.
  EXPECT_NO_THROW(nested.Create()) << "creating an existing folder";
  EXPECT_NO_THROW(Dir(Dir(PathText(home())), u"a").Create());
  EXPECT_TRUE(fs::is_empty(home() / "a/b/c"));
}

TEST_F(FileAndDirTest, DirCreateOverAFileFails) {
  ozr::testing::WriteFileBytes(home() / "taken", "file content");
  struct Case {
    const char* name;
    const char16_t* subPath;
  } const cases[] = {{"the folder itself is a file", u"taken"}, {"a level above is a file", u"taken/below"}};
  // The rows fail at different levels: in the first a file stands where the folder should be, in
  // the second the folder would have to lie inside a file. Only some reason is asked for, not a
  // certain code.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Dir dir(Dir(PathText(home())), c.subPath);
    try {
      dir.Create();
      ADD_FAILURE() << "Create succeeded";
    } catch (const dir_exception& error) {
      EXPECT_FALSE(error.Reason().empty());
      EXPECT_THAT(error.what(), HasSubstr(std::string(error.PathUTF8())));
    }
    EXPECT_EQ(ozr::testing::ReadFileBytes(home() / "taken"), "file content");
  }
  // An empty path names no folder and is refused rather than passed over.
  EXPECT_THROW(Dir().Create(), dir_exception);
}

TEST_F(FileAndDirTest, DirDeleteRemovesEverythingInside) {
  fs::create_directories(home() / "tree/sub/deeper");
  fs::create_directory(home() / "tree/.hidden");
  ozr::testing::WriteFileBytes(home() / "tree/top.txt", "1");
  ozr::testing::WriteFileBytes(home() / "tree/sub/deeper/leaf.bin", "2");
  fs::create_directory(home() / "keep");
  ozr::testing::WriteFileBytes(home() / "keep/precious", "3");
  // A link out of the tree: a delete that followed it would take keep/precious along.
  fs::create_directory_symlink(home() / "keep", home() / "tree/sub/link-to-keep");

  const Dir tree(PathText(home() / "tree"));
  tree.Delete();
  EXPECT_FALSE(tree.Exists());
  // symlink_status does not follow links, so a dangling link left at this path would be noticed as
  // well.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home() / "tree")));
  // The link was removed, not followed.
  EXPECT_EQ(ozr::testing::ReadFileBytes(home() / "keep/precious"), "3");

  EXPECT_NO_THROW(tree.Delete()) << "deleting a missing folder";
  // Unlike a missing folder, an empty path is an error here.
  EXPECT_THROW(Dir().Delete(), dir_exception);
}

TEST_F(FileAndDirTest, DirDeleteRefusesAFileAndReportsFailures) {
  ozr::testing::WriteFileBytes(home() / "plain", "x");
  EXPECT_THROW(Dir(PathText(home() / "plain")).Delete(), dir_exception);
  EXPECT_EQ(ozr::testing::ReadFileBytes(home() / "plain"), "x");

  if (RunningAsRoot()) GTEST_SKIP() << "permissions do not stop the superuser";
  fs::create_directories(home() / "locked/inner");
  ozr::testing::WriteFileBytes(home() / "locked/inner/file", "y");
  // Removing an entry needs write permission on the folder that holds it. Without it on inner, the
  // file inside cannot go, and so neither inner nor locked can.
  fs::permissions(home() / "locked/inner", fs::perms::owner_read | fs::perms::owner_exec);
  try {
    Dir(PathText(home() / "locked")).Delete();
    ADD_FAILURE() << "deleting a folder with a read-only folder inside succeeded";
  } catch (const dir_exception& error) {
    // The error names the folder that Delete was called for, not the entry further down that could
    // not be removed.
    EXPECT_EQ(error.Path(), PathText(home() / "locked"));
    EXPECT_EQ(error.Code(), std::errc::permission_denied);
  }
  EXPECT_EQ(ozr::testing::ReadFileBytes(home() / "locked/inner/file"), "y");
}

}  // namespace
}  // namespace qelcore::filesupport
