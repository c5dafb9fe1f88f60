/*
 * Checks how UTF-16 paths are split into drive, directory, file and extension and joined again,
 * and how their existence on disk is tested. The splitting and joining tests run over tables of
 * text and need no files, while the ExistsOnDisk tests create real ones below home(). Two tests
 * put the same paths to the core layer's File, so a change to the naming rules has to be made in
 * both layers at once.
 */
#include <TRN/PathUtils.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/NativePath.h>
#include <qelcore/utility/Unicode.h>

#include "TempHome.h"

namespace TRN::PathUtils {
namespace {

using qelcore::UString;

// Gives the UTF-8 text that SCOPED_TRACE prints to name the failing row.
std::string Printable(const UString& text) { return std::string(qelcore::utility::UTF16ToUTF8(text)); }

// Goes by way of UTF-8, so it suits names that are valid UTF-8; the test with a raw 0xE9 byte uses
// PathFromNativeBytes instead.
UString FromFileSystem(const std::filesystem::path& path) { return qelcore::utility::UTF8ToUTF16(path.string()); }

TEST(PathUtilsTest, SplitsPathsIntoPartsThatJoinBackExactly) {
  struct Case {
    UString path;
    UString directory;
    UString file;
    UString extension;
  } const cases[] = {
      {u"/media/clip.mov", u"/media/", u"clip", u".mov"},
      {u"/media/clip", u"/media/", u"clip", u""},
      {u"/home/user/.profile", u"/home/user/", u".profile", u""},
      {u"/home/user/.config.bak", u"/home/user/", u".config", u".bak"},
      {u"/a/..hidden", u"/a/", u"..hidden", u""},
      {u"/a/archive.tar.gz", u"/a/", u"archive.tar", u".gz"},
      {u"/a/clip.", u"/a/", u"clip", u"."},
      {u"/a/b/", u"/a/b/", u"", u""},
      {u"/a.b/", u"/a.b/", u"", u""},
      {u"/a.b/c", u"/a.b/", u"c", u""},
      {u"/", u"/", u"", u""},
      {u"//", u"//", u"", u""},
      {u"a//b.c", u"a//", u"b", u".c"},
      {u"", u"", u"", u""},
      {u"clip.mov", u"", u"clip", u".mov"},
      {u"out/clip_1.mp4", u"out/", u"clip_1", u".mp4"},
      {u".", u"", u".", u""},
      {u"..", u"", u"..", u""},
      {u"...", u"", u"...", u""},
      {u"/a/..", u"/a/", u"..", u""},
      {u"../clip.mov", u"../", u"clip", u".mov"},
      {u"./x", u"./", u"x", u""},
      {u"C:\\clips\\a.mov", u"", u"C:\\clips\\a", u".mov"},
      {u"/\u00E9t\u00E9/\u65E5\u672C.\U0001F3AC", u"/\u00E9t\u00E9/", u"\u65E5\u672C", u".\U0001F3AC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    // The drive is empty even for C:\clips\a.mov; only '/' separates, so the colon and backslashes
    // stay in the file part.
    EXPECT_EQ(GetDrivePart(c.path), u"");
    EXPECT_EQ(GetDirectoryPart(c.path), c.directory);
    EXPECT_EQ(GetFullDirectoryPart(c.path), c.directory);
    EXPECT_EQ(GetFilePart(c.path), c.file);
    EXPECT_EQ(GetExtensionPart(c.path), c.extension);
    // Separators and the dot stay with their parts, so plain concatenation restores the path:
    // a//b.c is "a//" + "b" + ".c".
    EXPECT_EQ(GetFullDirectoryPart(c.path) + GetFilePart(c.path) + GetExtensionPart(c.path), c.path);
    // MakeFullPath must not add a second separator or dot to parts that already have theirs, nor a
    // separator to an empty directory.
    EXPECT_EQ(
        MakeFullPath(GetDrivePart(c.path), GetDirectoryPart(c.path), GetFilePart(c.path), GetExtensionPart(c.path)),
        c.path);
  }
}

// The core layer's File names the same parts of the same awkward names: one
// rule for every layer.
TEST(PathUtilsTest, AgreesWithTheCoreFileOnAwkwardNames) {
  struct Case {
    UString path;
    UString title;
    UString extension;
  } const cases[] = {
      {u"/a/.profile", u".profile", u""},
      {u"/a/..old.txt", u"..old", u".txt"},
      {u"/a/notes.", u"notes", u"."},
      {u"/a/.", u".", u""},
      {u"/a/..", u"..", u""},
      {u"/a/...", u"...", u""},
      {u"/v1.2/file", u"file", u""},
      {u"/a.b/", u"", u""},
      {u"archive.tar.gz", u"archive.tar", u".gz"},
      {u"/a/.cache.db", u".cache", u".db"},
      {u"a//b.c", u"b", u".c"},
      {u"/a/\u00e9t\u00e9.w\u00e4v", u"\u00e9t\u00e9", u".w\u00e4v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    const qelcore::filesupport::File file(c.path);
    EXPECT_EQ(GetFilePart(c.path), c.title);
    EXPECT_EQ(GetExtensionPart(c.path), c.extension);
    EXPECT_EQ(file.GetTitle(), c.title);
    // With false the extension comes with its dot, so it can be compared with GetExtensionPart
    // directly.
    EXPECT_EQ(file.GetExtension(false), c.extension);
    EXPECT_EQ(file.GetName(), c.title + c.extension);
    // For /a.b/ the name is empty and the directory alone makes up the path.
    EXPECT_EQ(GetDirectoryPart(c.path) + file.GetName(), c.path);
  }
}

TEST(PathUtilsTest, NumberedNamesKeepFolderAndExtension) {
  // The form in which unique output names are numbered.
  const UString path(u"/out/clip.v2/take.final.mp4");
  // The dot in clip.v2 lies before the last separator and does not count, and .final stays in the
  // file part, so the number lands right before .mp4.
  EXPECT_EQ(GetFullDirectoryPart(path) + GetFilePart(path) + u"_12" + GetExtensionPart(path),
            u"/out/clip.v2/take.final_12.mp4");
}

// A separator is added only to a directory that is not empty, and a dot only to an extension that
// is not empty. Otherwise "" with clip and mov would become /clip.mov, a file in the root, instead
// of clip.mov.
TEST(PathUtilsTest, MakeFullPathAddsMissingSeparatorAndDot) {
  struct Case {
    const char* name;
    UString drive;
    UString directory;
    UString file;
    UString extension;
    UString expected;
  } const cases[] = {
      {"all parts complete", u"", u"/a/", u"clip", u".mov", u"/a/clip.mov"},
      {"separator added", u"", u"/a", u"clip", u".mov", u"/a/clip.mov"},
      {"dot added", u"", u"/a/", u"clip", u"mov", u"/a/clip.mov"},
      {"both added", u"", u"/a", u"clip", u"mov", u"/a/clip.mov"},
      {"no extension", u"", u"/a/", u"clip", u"", u"/a/clip"},
      {"no directory", u"", u"", u"clip", u"mov", u"clip.mov"},
      {"directory alone keeps its separator", u"", u"/a", u"", u"", u"/a/"},
      {"drive is a plain prefix", u"vol:", u"/a/", u"clip", u".mov", u"vol:/a/clip.mov"},
      {"all empty", u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakeFullPath(c.drive, c.directory, c.file, c.extension), c.expected);
  }
}

// The empty path stays empty, since a separator would turn it into the root.
TEST(PathUtilsTest, AddTrailingSlashAddsOnlyAMissingSeparator) {
  struct Case {
    UString path;
    UString expected;
  } const cases[] = {
      {u"/a/b", u"/a/b/"}, {u"/a/b/", u"/a/b/"}, {u"/", u"/"}, {u"rel", u"rel/"}, {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    EXPECT_EQ(AddTrailingSlash(c.path), c.expected);
  }
}

class ExistsOnDiskTest : public ozr::testing::TempHomeTest {};

TEST_F(ExistsOnDiskTest, FindsFilesFoldersAndLinks) {
  const std::filesystem::path folder = home() / "clips";
  std::filesystem::create_directory(folder);
  const std::filesystem::path file = folder / "clip.mov";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // looked for.
  std::ofstream(file) << "x";
  // Spelled as UTF-8 bytes, so that the name on disk does not depend on the encoding of the
  // source.
  const std::filesystem::path nonAscii = folder / "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.mp4";
  std::ofstream(nonAscii) << "x";
  const std::filesystem::path dangling = folder / "dangling";
  // The target is never created. The link itself counts as existing, so the test must not follow
  // it.
  std::filesystem::create_symlink(folder / "gone", dangling);

  // The row that differs in case needs a case-sensitive file system. The NUL row guards against
  // handing the path on as a C string, which would end at the NUL and find clip.mov.
  struct Case {
    const char* name;
    UString path;
    bool exists;
  } const cases[] = {
      {"file", FromFileSystem(file), true},
      {"folder", FromFileSystem(folder), true},
      {"folder with trailing separator", FromFileSystem(folder) + u"/", true},
      {"non-ASCII file name", FromFileSystem(nonAscii), true},
      {"link whose target is missing", FromFileSystem(dangling), true},
      {"missing file", FromFileSystem(folder / "clip_1.mov"), false},
      {"name differing in case", FromFileSystem(folder / "CLIP.MOV"), false},
      {"file used as a folder", FromFileSystem(file) + u"/x", false},
      {"empty path", u"", false},
      {"NUL after an existing prefix", FromFileSystem(file) + UString{u'\0', u'x'}, false},
      {"unpaired surrogate", FromFileSystem(folder) + UString{u'/', 0xD800}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExistsOnDisk(c.path), c.exists);
  }

  // The same path was found a moment ago, so this shows that the answer comes from the disk and is
  // not remembered.
  std::filesystem::remove(file);
  EXPECT_FALSE(ExistsOnDisk(FromFileSystem(file)));
}

// The core layer's files and this layer's existence test name files alike,
// also for text that has no form in the file system's names: a lone surrogate
// names no file, not even the one whose name holds U+FFFD in its place.
TEST_F(ExistsOnDiskTest, AgreesWithTheCoreLayerOnEveryName) {
  const std::filesystem::path folder = home();
  // These bytes are U+FFFD, which a lossy conversion puts in place of a lone surrogate. Without
  // this file the surrogate rows would be false even with such a conversion.
  std::ofstream(folder / "lone\xEF\xBF\xBD") << "x";
  // The byte 0xE9 alone is not valid UTF-8; the path carries it as the code unit 0xDC00 + 0xE9 =
  // 0xDCE9.
  std::ofstream(folder / "caf\xE9.mov") << "x";
  std::ofstream(folder / "plain.mov") << "x";
  const UString base = qelcore::filesupport::PathFromNativeBytes(folder.native()) + u"/";
  struct Case {
    const char* name;
    UString path;
    bool exists;
  } const cases[] = {
      {"lone high surrogate", base + u"lone" + UString(1, char16_t(0xD800)), false},
      {"lone low surrogate outside the byte carriers", base + u"lone" + UString(1, char16_t(0xDFFF)), false},
      {"name that is not UTF-8", base + u"caf\xDCE9.mov", true},
      {"NUL after an existing name", base + u"plain.mov" + UString{u'\0', u'x'}, false},
      {"plain name", base + u"plain.mov", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExistsOnDisk(c.path), c.exists);
    EXPECT_EQ(qelcore::filesupport::File(c.path).Exists(), c.exists);
  }
}

}  // namespace
}  // namespace TRN::PathUtils
