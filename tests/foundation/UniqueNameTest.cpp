/*
 * Tests of how an output path is chosen from a source path, an extension, optional companion
 * extensions, a folder, a name and reserved paths. Each case puts files on disk, sets preferences
 * or claims names, then compares the generated path with the expected one. A candidate that is
 * taken on disk, claimed or reserved is passed over for the same name with _1, _2 and so on,
 * unless numbering is switched off. Claimed names and preferences persist between calls, so tests
 * set or clear them before relying on them.
 */
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ozr/foundation/OZRPathUtils.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <qelcore/utility/Unicode.h>

#include "NamingTestSupport.h"

namespace {

namespace fs = std::filesystem;
using OZR::foundation::kIncrementOutputFilePath;
using OZR::foundation::kOutputFilePath;
using OZR::foundation::kUseOutputFilePath;
using OZR::foundation::AppUtils::PathUtils::UniqueName;
using qelcore::UString;

// Output naming over real files: the source folder "media" under HOME holds
// the source "clip.mov"; paths in the tables are relative to HOME.
class UniqueNameTest : public ozr::testing::NamingTest {
 protected:
  void SetUp() override {
    NamingTest::SetUp();
    // The defaults, set explicitly so that a run of several tests in one
    // process does not depend on what an earlier test saved.
    SetPreference(kUseOutputFilePath, false);
    SetPreference(kIncrementOutputFilePath, true);
    MakeEntry(Media() / "clip.mov");
  }

  UString Source() const { return ToUString(Media() / "clip.mov"); }

  // Output for the source with nothing but the extension given.
  static UString Generate(const UString& source, const UString& extension) {
    // The empty arguments are, in order, companion extensions, output folder, output name and
    // reserved paths; the folder and title then come from the source or the preferences.
    return UniqueName::GenerateAutomaticFileName(source, extension, {}, {}, {}, {});
  }
};

// The plain path fails because clip.mp4 is on disk, and number 1 fails because the claim matches
// whatever its letter case, folder part included. Number 2 is the first free one.
TEST_F(UniqueNameTest, WorkedExampleSkipsTheFileOnDiskAndTheNameClaimedInCapitals) {
  MakeEntry(Media() / "clip.mp4");
  UniqueName::AddName(UpperCaseASCII(ToUString(Media() / "clip_1.mp4")));

  EXPECT_EQ(Generate(Source(), u"mp4"), ToUString(Media() / "clip_2.mp4"));
}

// Without an output folder the result goes beside the source, and without an output name it takes
// the source's title. Each illegal character is replaced by its own dash, so four of them give
// "----" rather than a single dash.
TEST_F(UniqueNameTest, BuildsFolderNameAndExtension) {
  struct Case {
    const char* label;
    UString extension;
    std::string outputFolder;  // relative to HOME; empty for none
    UString outputName;
    std::string expected;
  };
  const Case cases[] = {
      {"extension without its dot", u"mp4", "", u"", "media/clip.mp4"},
      {"extension with its dot", u".mp4", "", u"", "media/clip.mp4"},
      {"empty extension: no extension", u"", "", u"", "media/clip"},
      {"output name replaces the source title", u"mp4", "", u"take 2", "media/take 2.mp4"},
      {"illegal characters become dashes", u"m4a", "", u"a:b*c?d|e", "media/a-b-c-d-e.m4a"},
      {"a name made only of illegal characters", u"mp4", "", u"<>\"\\", "media/----.mp4"},
      {"missing output folder used as given", u"mp4", "nowhere/deeper", u"", "nowhere/deeper/clip.mp4"},
      {"output folder with a trailing slash", u"mp4", "out/", u"", "out/clip.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty folder has to stay empty to mean "none"; passing it through Home would no longer
    // say that.
    const UString folder = c.outputFolder.empty() ? UString() : Home(c.outputFolder);
    EXPECT_EQ(UniqueName::GenerateAutomaticFileName(Source(), c.extension, {}, folder, c.outputName, {}),
              Home(c.expected));
  }
  EXPECT_FALSE(fs::exists(home() / "nowhere")) << "a given output folder is never created";
}

// The plain path is on disk, claimed and reserved all at once, and a companion numbered 1 exists
// as well. With numbering off none of these counts, so the caller may be given a path that already
// exists.
TEST_F(UniqueNameTest, WithoutIncrementAnExistingPathComesBackUnchanged) {
  SetPreference(kIncrementOutputFilePath, false);
  MakeEntry(Media() / "clip.mp4");
  MakeEntry(Media() / "clip_1.srt");
  UniqueName::AddName(ToUString(Media() / "clip.mp4"));

  EXPECT_EQ(UniqueName::GenerateAutomaticFileName(Source(), u"mp4", {u"srt"}, {}, {}, {Home("media/clip.mp4")}),
            ToUString(Media() / "clip.mp4"));
}

TEST_F(UniqueNameTest, ClaimedNamesIgnoreCaseAndAreHeldOnce) {
  enum class Op { kAdd, kDelete, kClear };
  struct Step {
    Op op;
    UString name;  // in the media folder; empty stays empty
  };
  struct Case {
    const char* label;
    UString sourceName;
    std::vector<Step> steps;
    UString expected;
  };
  // Claims form a set that ignores letter case: adding clip.mp4 and CLIP.MP4 holds one name, and a
  // single delete in a third spelling frees it. There is no count of claims, so claiming twice
  // does not need two releases. The accented and Cyrillic cases show that case is ignored beyond
  // ASCII. The result keeps the source's own spelling, not that of the claim.
  const Case cases[] = {
      {"claimed in other letter case", u"clip.mov", {{Op::kAdd, u"Clip.MP4"}}, u"clip_1.mp4"},
      {"released in yet another case", u"clip.mov", {{Op::kAdd, u"CLIP.mp4"}, {Op::kDelete, u"clip.MP4"}}, u"clip.mp4"},
      {"claimed twice, released once",
       u"clip.mov",
       {{Op::kAdd, u"clip.mp4"}, {Op::kAdd, u"clip.mp4"}, {Op::kDelete, u"clip.mp4"}},
       u"clip.mp4"},
      {"two spellings of one name held once",
       u"clip.mov",
       {{Op::kAdd, u"clip.mp4"}, {Op::kAdd, u"CLIP.MP4"}, {Op::kDelete, u"Clip.Mp4"}},
       u"clip.mp4"},
      {"accented name in two cases", u"\u00c9t\u00e9.mov", {{Op::kAdd, u"\u00c9T\u00c9.MP4"}}, u"\u00c9t\u00e9_1.mp4"},
      {"Cyrillic name in two cases",
       u"\u043a\u043b\u0438\u043f.mov",
       {{Op::kAdd, u"\u041a\u041b\u0418\u041f.mp4"}},
       u"\u043a\u043b\u0438\u043f_1.mp4"},
      {"claimed numbered names are skipped",
       u"clip.mov",
       {{Op::kAdd, u"clip.mp4"}, {Op::kAdd, u"clip_1.mp4"}, {Op::kAdd, u"CLIP_2.MP4"}},
       u"clip_3.mp4"},
      {"claimed numbered names in other cases are skipped",
       u"clip.mov",
       {{Op::kAdd, u"CLIP.MP4"}, {Op::kAdd, u"Clip_1.mp4"}, {Op::kAdd, u"clip_2.MP4"}},
       u"clip_3.mp4"},
      {"claimed numbered accented names in capitals are skipped",
       u"\u00c9t\u00e9.mov",
       {{Op::kAdd, u"\u00c9T\u00c9.MP4"}, {Op::kAdd, u"\u00c9T\u00c9_1.MP4"}},
       u"\u00c9t\u00e9_2.mp4"},
      {"an empty name releases nothing", u"clip.mov", {{Op::kAdd, u"clip.mp4"}, {Op::kDelete, u""}}, u"clip_1.mp4"},
      {"an empty name claims nothing", u"clip.mov", {{Op::kAdd, u""}}, u"clip.mp4"},
      {"releasing an unclaimed name changes nothing",
       u"clip.mov",
       {{Op::kAdd, u"clip.mp4"}, {Op::kDelete, u"clip_1.mp4"}},
       u"clip_1.mp4"},
      {"clearing releases everything",
       u"clip.mov",
       {{Op::kAdd, u"clip.mp4"}, {Op::kAdd, u"clip_1.mp4"}, {Op::kClear, u""}},
       u"clip.mp4"},
  };
  const UString folder = ToUString(Media()) + u"/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Claims outlive the case that made them, so without this the names of one case would push up
    // the numbers of the next.
    UniqueName::ClearNamesSet();
    for (const Step& step : c.steps) {
      // An empty name is passed on as it is; with the folder in front it would become a path and
      // no longer test the empty input.
      const UString name = step.name.empty() ? UString() : folder + step.name;
      switch (step.op) {
        case Op::kAdd:
          UniqueName::AddName(name);
          break;
        case Op::kDelete:
          UniqueName::DeleteName(name);
          break;
        case Op::kClear:
          UniqueName::ClearNamesSet();
          break;
      }
    }
    const UString source = folder + c.sourceName;
    EXPECT_EQ(Generate(source, u"mp4"), folder + c.expected);
    // The same call again would move on to the next number if generating a name also claimed it.
    EXPECT_EQ(Generate(source, u"mp4"), folder + c.expected) << "generating claims nothing";
  }
}

TEST_F(UniqueNameTest, NumbersAgainstDiskReservedPathsAndCompanions) {
  struct Case {
    const char* label;
    std::vector<std::string> onDisk;  // relative to HOME; "/" at the end for a folder
    UString extension;
    std::vector<UString> companionExtensions;
    std::vector<std::string> reserved;  // relative to HOME
    std::string expected;
  };
  // A number is accepted only if the main path, every companion and every reserved path are free
  // with that number. With clip.mp4 and clip_1.srt on disk and companion srt, the plain path is
  // taken, 1 fails on the companion, and 2 is returned. Companions also block the plain path,
  // whereas a reserved path blocks it by naming it, not by being on disk itself. The numbers of
  // different files are not mixed: clip_2.srt blocks 2, not 1.
  const Case cases[] = {
      {"free main path", {}, u"mp4", {}, {}, "media/clip.mp4"},
      {"file at the main path", {"media/clip.mp4"}, u"mp4", {}, {}, "media/clip_1.mp4"},
      {"folder at the main path", {"media/clip.mp4/"}, u"mp4", {}, {}, "media/clip_1.mp4"},
      {"numbered files taken",
       {"media/clip.mp4", "media/clip_1.mp4", "media/clip_2.mp4"},
       u"mp4",
       {},
       {},
       "media/clip_3.mp4"},
      {"a companion numbered 1 on disk skips 1 though clip_1.mp4 is free",
       {"media/clip.mp4", "media/clip_1.srt"},
       u"mp4",
       {u"srt"},
       {},
       "media/clip_2.mp4"},
      {"every companion is numbered and tested",
       {"media/clip.mp4", "media/clip_1.xmp"},
       u"mp4",
       {u"srt", u".xmp"},
       {},
       "media/clip_2.mp4"},
      {"companions are tested with the same number only",
       {"media/clip.mp4", "media/clip_1.mp4", "media/clip_2.srt"},
       u"mp4",
       {u"srt"},
       {},
       "media/clip_3.mp4"},
      {"a companion on disk takes the plain path too", {"media/clip.srt"}, u"mp4", {u"srt"}, {}, "media/clip_1.mp4"},
      {"a companion on disk and one numbered 1",
       {"media/clip.xmp", "media/clip_1.srt"},
       u"mp4",
       {u"srt", u"xmp"},
       {},
       "media/clip_2.mp4"},
      {"a companion equal to the main extension adds nothing", {}, u"mp4", {u".mp4"}, {}, "media/clip.mp4"},
      {"a companion without its dot differs from the main extension and names the main path",
       {},
       u"mp4",
       {u"mp4"},
       {},
       "media/clip_1.mp4"},
      {"a companion in other letter case names the main path", {}, u".mp4", {u".MP4"}, {}, "media/clip_1.mp4"},
      {"reserved main path in other case", {}, u"mp4", {}, {"media/CLIP.MP4"}, "media/clip_1.mp4"},
      {"reserved numbered candidate", {"media/clip.mp4"}, u"mp4", {}, {"media/clip_1.mp4"}, "media/clip_2.mp4"},
      {"a reserved path numbered 1 on disk skips 1",
       {"media/clip.mp4", "other/take_1.wav"},
       u"mp4",
       {},
       {"other/take.wav"},
       "media/clip_2.mp4"},
      {"a reserved path on disk itself does not count",
       {"other/take.wav"},
       u"mp4",
       {},
       {"other/take.wav"},
       "media/clip.mp4"},
      {"numbering without extension", {"media/clip", "media/clip_1"}, u"", {}, {}, "media/clip_2"},
  };
  // A companion is dropped only when its text equals the main extension with its dot. For main
  // extension mp4, ".mp4" is dropped, but "mp4" is kept, names the main path itself and so pushes
  // the result to clip_1.mp4. That clash rules out the plain path alone; otherwise no number could
  // ever be accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both folders are emptied because anything left from the previous case would count as taken;
    // the source is then made again.
    fs::remove_all(home() / "media");
    fs::remove_all(home() / "other");
    MakeEntry(Media() / "clip.mov");
    for (const std::string& entry : c.onDisk) MakeEntry(home() / entry);
    EXPECT_EQ(
        UniqueName::GenerateAutomaticFileName(Source(), c.extension, c.companionExtensions, {}, {}, Home(c.reserved)),
        Home(c.expected));
  }
}

TEST_F(UniqueNameTest, PreferredOutputFolderIsUsedOrCreated) {
  struct Case {
    const char* label;
    bool usePreferred;
    std::string preferred;  // relative to HOME; empty for an empty preference
    std::vector<std::string> onDisk;
    std::string outputFolder;  // relative to HOME; empty for none
    std::string expected;
    bool preferredFolderAfter;  // whether the preferred folder exists afterwards
  };
  // A given output folder comes first, then the preferred folder if the preference is on, then the
  // source's folder. A preferred folder that is missing is created with its parents. If a file
  // stands in its place or in place of a parent, as "blocker" does for "blocker/sub", the result
  // falls back to the source's folder.
  const Case cases[] = {
      {"existing preferred folder", true, "prefs/out", {"prefs/out/"}, "", "prefs/out/clip.mp4", true},
      {"numbering in the preferred folder",
       true,
       "prefs/out",
       {"prefs/out/clip.mp4"},
       "",
       "prefs/out/clip_1.mp4",
       true},
      {"missing preferred folder created with its parents", true, "new/a/b", {}, "", "new/a/b/clip.mp4", true},
      {"a file where the preferred folder should be", true, "blocker", {"blocker"}, "", "media/clip.mp4", false},
      {"a file where a parent of it should be", true, "blocker/sub", {"blocker"}, "", "media/clip.mp4", false},
      {"preference off", false, "new/c", {}, "", "media/clip.mp4", false},
      {"preference on with no folder", true, "", {}, "", "media/clip.mp4", false},
      {"a given output folder wins", true, "new/d", {}, "given", "given/clip.mp4", false},
  };
  // The cases share one tree that is not emptied between them. Those that expect a folder to stay
  // missing therefore use names of their own, such as new/c and new/d.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const std::string& entry : c.onDisk) MakeEntry(home() / entry);
    // Both preferences are written for every case, since a value left by the previous one would
    // still apply.
    SetPreference(kUseOutputFilePath, c.usePreferred);
    SetPreference(kOutputFilePath, c.preferred.empty() ? UString() : Home(c.preferred));
    const UString folder = c.outputFolder.empty() ? UString() : Home(c.outputFolder);
    EXPECT_EQ(UniqueName::GenerateAutomaticFileName(Source(), u"mp4", {}, folder, {}, {}), Home(c.expected));
    // Skipped for an empty preference because joining an empty path gives HOME itself, which is a
    // folder and would fail the check.
    if (!c.preferred.empty()) EXPECT_EQ(fs::is_directory(home() / c.preferred), c.preferredFolderAfter);
    for (const std::string& entry : c.onDisk) EXPECT_TRUE(fs::exists(home() / entry)) << entry;
  }
  // The file in the way must survive as a file; falling back must not replace it with a folder.
  EXPECT_TRUE(fs::is_regular_file(home() / "blocker"));
  EXPECT_FALSE(fs::exists(home() / "given")) << "a given output folder is never created";
}

TEST_F(UniqueNameTest, PreferredFolderWithoutPermissionGoesBesideTheSource) {
  // The superuser can create entries in a folder without write permission, so the fallback tested
  // here would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const fs::path locked = home() / "locked";
  fs::create_directories(locked);
  // Replaces the folder's permissions with read and search for the owner, so creating "out" inside
  // it fails.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  SetPreference(kUseOutputFilePath, true);
  SetPreference(kOutputFilePath, ToUString(locked / "out"));

  EXPECT_EQ(Generate(Source(), u"mp4"), ToUString(Media() / "clip.mp4"));
  EXPECT_FALSE(fs::exists(locked / "out"));
}

TEST_F(UniqueNameTest, OddSourcesGiveWellFormedPaths) {
  // Relative results name entries of the working folder, which holds
  // clip.mp4; names with characters that other systems forbid are legal here,
  // so such a source can exist.
  ozr::testing::ScopedWorkingFolder working(home() / "work");
  // Takes the relative path clip.mp4, so a source given as plain "clip.mov" gets clip_1.mp4.
  MakeEntry(home() / "work" / "clip.mp4");
  // The source's title goes through the same replacement as a given output name: ":*?" becomes
  // "---".
  MakeEntry(Media() / ":*?.mov");
  // Stands exactly where take.mov with an empty extension would go, so numbering also has to work
  // without an extension and gives take_1.
  MakeEntry(Media() / "take");
  struct Case {
    const char* label;
    UString source;
    UString extension;
    UString expected;
  };
  // An empty source has no folder and no title, which leaves only the dotted extension, or nothing
  // at all if that is empty too.
  const Case cases[] = {
      {"empty source: the extension alone, in the working folder", u"", u"mp4", u".mp4"},
      {"empty source and extension: an empty path", u"", u"", u""},
      {"source without folder: numbered in the working folder", u"clip.mov", u"mp4", u"clip_1.mp4"},
      {"empty extension", ToUString(Media() / "take.mov"), u"", ToUString(Media() / "take_1")},
      {"source named only by illegal characters", ToUString(Media() / ":*?.mov"), u"mp4",
       ToUString(Media() / "---.mp4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Generate(c.source, c.extension), c.expected);
  }
}

TEST_F(UniqueNameTest, ClearedPreferencesReadAsAbsent) {
  // With no application group every switch reads as off: no preferred folder,
  // no numbering.
  MakeEntry(Media() / "clip.mp4");
  // Both are set first so that clearing has something to undo: while they held, the result would
  // go to prefs/out.
  SetPreference(kUseOutputFilePath, true);
  SetPreference(kOutputFilePath, Home("prefs/out"));
  OZR::foundation::CPreferences::GetInstance().ClearPreferences();

  // The existing file comes back without a number, which shows that the increment preference set
  // to true in SetUp was cleared as well.
  EXPECT_EQ(Generate(Source(), u"mp4"), ToUString(Media() / "clip.mp4"));
  EXPECT_FALSE(fs::exists(home() / "prefs"));
}

}  // namespace
