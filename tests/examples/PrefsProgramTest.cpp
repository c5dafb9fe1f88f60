// ozrin-prefs as a user runs it, in a fresh HOME: values set in one run are
// read back by the next, and a refused value leaves the file as it was.

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FileBytes.h>
#include <TempHome.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

#include "ProgramRun.h"

namespace {

using ozr::testing::RunProgram;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

const std::string kPrefs = OZRIN_PREFS_PROGRAM;

// Works on the program from outside: the tests start it as a process and then look at the files it
// left in the fixture's home, so what is checked has really passed through the disk.
class PrefsProgramTest : public ozr::testing::TempHomeTest {
 protected:
  // The file used when no user is set. Its folder is also where the accounts file, the lock file
  // and the users' own folders are found.
  fs::path PrefsFile() const { return home() / "Documents" / "Velmora" / "Ozrin" / "11.0" / "OZRPrefs.xml"; }

  // The application group of the file on disk.
  qelcore::proplist::PropList GroupOnDisk() const {
    qelcore::proplist::PropList prefs;
    qelcore::proplist::utils::LoadPropListFromBuffer(ozr::testing::ReadFileBytes(PrefsFile()), prefs);
    // Without the group an empty list is returned, so the lookups in a test fail as plain
    // expectations instead of following a null pointer.
    const auto* group = prefs.FindPropList("OZR");
    return group ? *group : qelcore::proplist::PropList();
  }
};

// Each value is set by one process and read by another, so nothing held in memory can make the
// test pass. The file is then read directly, and last through the program's listing.
TEST_F(PrefsProgramTest, ValuesSetInOneRunAreReadBackByTheNext) {
  // The values cover the stored types and their edges: 4294967295 is 2^32 - 1, the largest 32-bit
  // unsigned number, the path holds a letter outside ASCII, and the last value is an empty string.
  const struct {
    std::string key;
    std::string value;
    std::string printed;
  } cases[] = {
      {"AppendPresetNameToFilename", "true", "true"},
      {"IdleTime", "2.5", "2.5"},
      {"XMPExportOptions", "4294967295", "4294967295"},
      {"OutputFilePath", "/srv/Süd clips/", "/srv/Süd clips/"},  // known key without a default
      {"IncludeCaptionsOnImport", "false", "false"},
      {"TopLevelThinningTemplateFilePath", "", ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.key);
    const auto set = RunProgram(kPrefs, {"set", testCase.key, testCase.value});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_THAT(set.out, HasSubstr(testCase.key + " = " + testCase.printed + " (saved to " + PrefsFile().string()));
    const auto get = RunProgram(kPrefs, {"get", testCase.key});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    // The whole output is compared, so get must print the bare value and a newline, with no key or
    // label.
    EXPECT_EQ(get.out, testCase.printed + "\n");
  }
  // Read after all the runs, so a set that dropped the keys saved before it would show here. The
  // typed getters also look at the values as a bool, a double and a string.
  const auto group = GroupOnDisk();
  bool append = false;
  EXPECT_TRUE(group.GetBool("AppendPresetNameToFilename", append) && append);
  double idle = 0;
  EXPECT_TRUE(group.GetDouble("IdleTime", idle));
  EXPECT_EQ(idle, 2.5);
  qelcore::UString outputFolder;
  EXPECT_TRUE(group.GetString("OutputFilePath", outputFolder));
  // The argument was passed as UTF-8 and the list holds UTF-16, so this also checks the conversion
  // on the way.
  EXPECT_EQ(outputFolder, u"/srv/S\u00fcd clips/");

  // Without arguments the program lists its files and the preferences with their types.
  const auto show = RunProgram(kPrefs, {});
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_THAT(show.out, HasSubstr("Preferences file:   " + PrefsFile().string() + "\n"));
  EXPECT_THAT(show.out, HasSubstr("OZREncodingLog.txt\n"));
  EXPECT_THAT(show.out, HasSubstr("OZREncodingErrorLog.txt\n"));
  EXPECT_THAT(show.out, ::testing::ContainsRegex("\n  IdleTime +double +2.5\n"));
  EXPECT_THAT(show.out, ::testing::ContainsRegex("\n  OutputFilePath +string +\"/srv/Süd clips/\"\n"));
  EXPECT_THAT(show.out, ::testing::ContainsRegex("\n  XMPExportOptions +uint +4294967295\n"));
}

TEST_F(PrefsProgramTest, RefusedValueLeavesTheFileByteForByte) {
  // Puts a file on disk to compare with. WarnOnRemove becomes false here, so accepting "TRUE"
  // further down would change the bytes.
  ASSERT_EQ(RunProgram(kPrefs, {"set", "WarnOnRemove", "false"}).exitCode, 0);
  const std::string before = ozr::testing::ReadFileBytes(PrefsFile());
  // Near misses for each type: "inf" is a number to many parsers, 4294967296 is one more than a
  // uint holds, "10 " has a trailing space, and the byte 0xff occurs nowhere in well-formed UTF-8.
  const struct {
    std::string key;
    std::string value;
    std::string message;
  } cases[] = {
      {"AppendPresetNameToFilename", "yes", "\"yes\" is not a bool"},
      {"WarnOnRemove", "TRUE", "\"TRUE\" is not a bool"},
      {"IdleTime", "soon", "\"soon\" is not a double"},
      {"IdleTime", "inf", "\"inf\" is not a double"},
      {"XMPExportOptions", "-1", "\"-1\" is not a uint"},
      {"XMPExportOptions", "4294967296", "\"4294967296\" is not a uint"},
      {"XMPExportOptions", "10 ", "\"10 \" is not a uint"},
      {"OutputFilePath", "/srv/\xff", "not well-formed UTF-8"},
      {"NoSuchKey", "1", "unknown key \"NoSuchKey\""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.key + " " + testCase.value);
    const auto run = RunProgram(kPrefs, {"set", testCase.key, testCase.value});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr(testCase.message));
    EXPECT_THAT(run.err, HasSubstr("nothing was changed"));
    EXPECT_THAT(run.out, IsEmpty());
    // Compared after each case, so the trace names the one that touched the file.
    EXPECT_EQ(ozr::testing::ReadFileBytes(PrefsFile()), before);
  }
  // An unknown key is a failed request and gives 1, while a set without its value is a malformed
  // command line and gives 2.
  const auto get = RunProgram(kPrefs, {"get", "NoSuchKey"});
  EXPECT_EQ(get.exitCode, 1);
  EXPECT_THAT(get.err, HasSubstr("no key \"NoSuchKey\""));
  EXPECT_EQ(RunProgram(kPrefs, {"set", "WarnOnRemove"}).exitCode, 2);
  EXPECT_EQ(ozr::testing::ReadFileBytes(PrefsFile()), before);
}

TEST_F(PrefsProgramTest, CommandLineOutsideTheKeysSaysWhatIsWrong) {
  // For exit code 0, `out` is text found somewhere in the output. Otherwise `err` is the exact
  // start of standard error, with the usage text right after it. An empty argument counts as an
  // unknown command, not as a missing one.
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, "Usage: ozrin-prefs [show]", ""},
      {{"-h"}, 0, "Usage: ozrin-prefs [show]", ""},
      {{"--version"}, 0, "ozrin-prefs 11.1 (Ozrin 11.1.2)\n", ""},
      {{"list"}, 2, "", "ozrin-prefs: unknown command \"list\"\n"},
      {{""}, 2, "", "ozrin-prefs: unknown command \"\"\n"},
      {{"--verbose"}, 2, "", "ozrin-prefs: unknown option --verbose\n"},
      {{"get"}, 2, "", "ozrin-prefs: get needs a KEY\n"},
      {{"set"}, 2, "", "ozrin-prefs: set needs a KEY and a VALUE\n"},
      {{"set", "IdleTime"}, 2, "", "ozrin-prefs: set IdleTime needs a VALUE\n"},
      {{"show", "IdleTime"}, 2, "", "ozrin-prefs: extra argument \"IdleTime\"\n"},
      {{"get", "IdleTime", "2"}, 2, "", "ozrin-prefs: extra argument \"2\"\n"},
      {{"set", "IdleTime", "2", "3"}, 2, "", "ozrin-prefs: extra argument \"3\"\n"},
      {{"--version", "show"}, 2, "", "ozrin-prefs: extra argument \"show\"\n"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(::testing::PrintToString(testCase.arguments));
    const auto run = RunProgram(kPrefs, testCase.arguments);
    EXPECT_EQ(run.exitCode, testCase.exitCode);
    if (testCase.exitCode == 0) {
      EXPECT_THAT(run.out, HasSubstr(testCase.out));
      EXPECT_THAT(run.err, IsEmpty());
    } else {
      EXPECT_THAT(run.out, IsEmpty());
      EXPECT_THAT(run.err, ::testing::StartsWith(testCase.err + "Usage: ozrin-prefs [show]\n"));
    }
  }
  // None of them started the library.
  EXPECT_FALSE(fs::exists(home() / ".config"));
  // The preferences file would lie below this folder, so its absence shows that no run created
  // even the path to it.
  EXPECT_FALSE(fs::exists(home() / "Documents"));
}

// Two ways for an accepted value to fail at the save: the file cannot be put in place, or the
// value cannot be written as XML. In "/srv/\x01" five bytes come before the control character,
// hence byte 5 when counting from 0.
TEST_F(PrefsProgramTest, ASaveThatFailsIsReportedWithStatusOne) {
  const std::string file = PrefsFile().string();
  const struct {
    const char* name;
    std::string key;
    std::string value;
    bool folderInTheFilesPlace;
    std::string err;
  } cases[] = {
      {"a folder where the file belongs", "WarnOnRemove", "false", true,
       "ozrin-prefs: WarnOnRemove not saved to " + file + ": cannot rename the replacement over '" + file +
           "': Is a directory\n"},
      {"a value the file form cannot carry", "OutputFilePath", "/srv/\x01", false,
       "ozrin-prefs: OutputFilePath not saved to " + file +
           ": cannot write property list: at key \"OZR\"/\"OutputFilePath\", the value holds the character U+0001, "
           "which XML cannot carry at byte 5\n"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Clears what the case before left, here a folder with something in it, so that each case
    // meets only its own obstacle.
    fs::remove_all(PrefsFile());
    if (testCase.folderInTheFilesPlace) fs::create_directories(PrefsFile() / "occupied");
    const auto run = RunProgram(kPrefs, {"set", testCase.key, testCase.value});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("not saved"));
    EXPECT_EQ(run.err, testCase.err);
    EXPECT_THAT(run.out, IsEmpty());
    // Holds for both cases: the folder is still in the file's place, or no file was written at
    // all.
    EXPECT_FALSE(fs::is_regular_file(PrefsFile()));
  }
}

// A preferences or accounts file that cannot be read counts as empty: show
// and get print the defaults and exit with 0, and say on standard error which
// file could not be read and under what name the next save keeps it aside.
TEST_F(PrefsProgramTest, ShowAndGetNameAFileThatCouldNotBeRead) {
  // The run before any damage shows that files which merely do not exist cause no warning.
  const auto plain = RunProgram(kPrefs, {"show"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_THAT(plain.err, IsEmpty());
  const fs::path folder = PrefsFile().parent_path();
  for (const char* name : {"OZRPrefs.xml", "OZRVQprefs"}) {
    SCOPED_TRACE(name);
    // The text breaks off inside the first pair, so it cannot be parsed as a complete document.
    ozr::testing::WriteFileBytes(
        folder / name, "<?xml version=\"1.0\"?>\n<prop.map version=\"4\"><prop.list><prop.pair><key>OZR</key>");
    const std::string warning = "ozrin-prefs: " + (folder / name).string() +
                                " could not be read; it will be kept aside as " + name +
                                ".unreadable-<UTC time> at the next save\n";
    const auto show = RunProgram(kPrefs, {"show"});
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_THAT(show.out, ::testing::ContainsRegex("\n  IdleTime +double +2\n"));
    EXPECT_EQ(show.err, warning);
    // The same warning a second time shows that show left the damaged file where it was; only a
    // save moves it aside.
    const auto get = RunProgram(kPrefs, {"get", "IdleTime"});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.out, "2\n");
    EXPECT_EQ(get.err, warning);
    // Standard error is compared whole, so this file has to go before the next one is damaged, or
    // two warnings could appear.
    fs::remove(folder / name);
  }
}

TEST_F(PrefsProgramTest, EveryUserSavesInAFolderOfItsOwnOrIsToldItCannot) {
  const fs::path system = PrefsFile().parent_path();
  // The system folder's own files are there, as after a save without a user.
  ASSERT_EQ(RunProgram(kPrefs, {"set", "IdleTime", "3"}).exitCode, 0);
  const std::string noUserBytes = ozr::testing::ReadFileBytes(PrefsFile());
  // Names that cannot serve as folder names as they stand. The first two are 300 bytes long, over
  // the usual limit of 255 for a file name, and the next three are already taken by files in the
  // same folder. The last is an ordinary name whose place is blocked.
  const struct {
    const char* name;
    std::string user;
    bool fileInTheFoldersPlace;
  } cases[] = {
      {"300 letters", std::string(300, 'a'), false},
      {"100 CJK letters",
       [] {
         // Three bytes of UTF-8 a letter: 100 letters make 300 bytes, so a limit that counted
         // letters would let this name through.
         std::string user;
         for (int i = 0; i < 100; ++i) user += "\xe6\xbc\xa2";
         return user;
       }(),
       false},
      {"the lock file", "OZRPrefs.xml.lock", false},
      {"the accounts file", "OZRVQprefs", false},
      {"the file without a user", "OZRPrefs.xml", false},
      {"a file where the folder belongs", "carol", true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    qelcore::proplist::PropList accounts;
    qelcore::proplist::PropList* account = accounts.AddPropList("VQDataListKey");
    account->SetString("CurrentVQUserKey", qelcore::utility::UTF8ToUTF16(testCase.user));
    // Replacing the accounts file is what switches the current user for the runs that follow.
    ozr::testing::WriteFileBytes(system / "OZRVQprefs", qelcore::proplist::utils::WritePropList(accounts));
    if (testCase.fileInTheFoldersPlace) ozr::testing::WriteFileBytes(system / testCase.user, "in the way");

    const auto set = RunProgram(kPrefs, {"set", "WarnOnRemove", "false"});
    if (testCase.fileInTheFoldersPlace) {
      EXPECT_EQ(set.exitCode, 1);
      EXPECT_THAT(set.err,
                  HasSubstr("WarnOnRemove not saved to " + (system / testCase.user / "OZRPrefs.xml").string()));
      EXPECT_THAT(set.out, IsEmpty());
      // The refused save left nothing behind: false was asked for, and true is still read.
      EXPECT_EQ(RunProgram(kPrefs, {"get", "WarnOnRemove"}).out, "true\n");
    } else {
      EXPECT_EQ(set.exitCode, 0) << set.err;
      const std::size_t from = set.out.find("(saved to ");
      if (from == std::string::npos) {
        ADD_FAILURE() << "no saved path in: " << set.out;
        continue;
      }
      // "(saved to " is 10 characters long. In "WarnOnRemove = false (saved to /x)" it is found at
      // 21, so the path starts at 31 and runs up to the last closing parenthesis.
      const fs::path saved = set.out.substr(from + 10, set.out.rfind(')') - from - 10);
      // The name of the folder is left open; it only has to lie directly inside the system folder.
      EXPECT_EQ(saved.parent_path().parent_path(), system) << saved;
      EXPECT_TRUE(fs::is_regular_file(saved)) << saved;
      EXPECT_EQ(RunProgram(kPrefs, {"get", "WarnOnRemove"}).out, "false\n");
    }
    // Whatever the user is called, even "OZRPrefs.xml", the file without a user keeps its bytes.
    EXPECT_EQ(ozr::testing::ReadFileBytes(PrefsFile()), noUserBytes);
    EXPECT_TRUE(fs::is_regular_file(system / "OZRPrefs.xml.lock"));
  }
}

// Starts from an empty home: neither the refused set nor the get that prints the default may
// create the file.
TEST_F(PrefsProgramTest, RefusedValueWithoutAFileWritesNone) {
  EXPECT_EQ(RunProgram(kPrefs, {"set", "IdleTime", "later"}).exitCode, 1);
  EXPECT_EQ(RunProgram(kPrefs, {"get", "IdleTime"}).out, "2\n");
  EXPECT_FALSE(fs::exists(PrefsFile()));
}

}  // namespace
