/*
 * Checks the preferences store through its files: what it holds after loading missing, partial or
 * damaged ones, and what saves, credentials, account changes and clears leave on disk. A typical
 * test writes a file, starts the library, changes a value in mAppPrefs and reads the file back
 * after SaveCurrentPrefs or Terminate, both of which save. The store is one for the process and
 * loads once, so files must be in place before it is first used, and a further start needs a
 * Terminate first. A save writes only when something changed, which is why many tests flip
 * RemoveOnExit or WarnOnRemove just to cause one.
 */
#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRLogFile.h>
#include <ozr/foundation/OZRPreferences.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <Dropkit/CodecInstaller.h>
#include <FileBytes.h>
#include <KTZ/ApplicationType.h>
#include <gtest/gtest.h>
#include <qelcore/config/Config.h>
#include <qelcore/debug/Trace.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

#include "ForkedChild.h"
#include "PrefsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace OZR::foundation;
using ozr::testing::PrefsWithGroup;
using ozr::testing::ReadFileBytes;
using ozr::testing::ReadPropListFile;
using ozr::testing::WriteFileBytes;
using ozr::testing::WritePropListFile;
using qelcore::proplist::PropList;

// The application group of a store loaded from nothing.
PropList DefaultGroup() {
  // The keys are spelled out instead of using the constants, so a constant whose text changes
  // makes the comparisons fail. Types count as well as values: 2.0 is a double and 10u is
  // unsigned. OutputFilePath is not among the 17 keys, so a fresh store has no value for it.
  PropList group;
  group.SetBool("WarnOnRemove", true);
  group.SetBool("AppendPresetNameToFilename", false);
  group.SetBool("IncrementOutputFilePath", true);
  group.SetBool("RemoveOnExit", true);
  group.SetBool("UseOutputFilePath", false);
  group.SetBool("CacheSideBySideKey", false);
  group.SetBool("StartWhenIdle", false);
  group.SetDouble("IdleTime", 2.0);
  group.SetBool("IncludeSourceXMP", true);
  group.SetString("TopLevelThinningTemplateFilePath", UString());
  group.SetString("PantryThinningTemplateFilePath", UString());
  group.SetUInt("XMPExportOptions", 10u);
  group.SetBool("PrefKeyPlayChimeOnDoneEncode", false);
  group.SetBool("PrefAutomateWatchFolderJob", true);
  group.SetBool("PrefDisplayElapsedQueueTime", false);
  group.SetBool("WatchFolderWait", true);
  group.SetDouble("WatchFolderWaitTime", 2.0);
  return group;
}

fs::path ToPath(const UString& path) { return fs::path(qelcore::utility::UTF16ToUTF8(path).c_str()); }

class PreferencesTest : public ozr::testing::FoundationHomeTest {};

TEST_F(PreferencesTest, AStoreWithoutAFileHoldsExactlyTheDefaultsAndASaveWritesNothing) {
  CPreferences& preferences = CPreferences::GetInstance();
  ASSERT_NE(preferences.mAppPrefs, nullptr);
  EXPECT_TRUE(*preferences.mAppPrefs == DefaultGroup());
  EXPECT_EQ(preferences.mAppPrefs->Size(), 17u);

  // Filling in the defaults does not count as a change. Otherwise each first start would leave a
  // file that freezes today's defaults for the user. The same holds for the final save of the
  // start below.
  preferences.SaveCurrentPrefs();
  EXPECT_FALSE(fs::exists(PrefsFilePath()));
  Initialize();
  Terminate();
  EXPECT_FALSE(fs::exists(PrefsFilePath()));
}

TEST_F(PreferencesTest, ASavedFileHasTheXMLFormWithTheGroupOZR) {
  Initialize();
  CPreferences::GetInstance().mAppPrefs->SetString(kOutputFilePath, u"/renders/out");
  Terminate();

  const std::string bytes = ReadFileBytes(PrefsFilePath());
  // The + 1 keeps the line feed in the compared text, so the line ending is checked too. Without a
  // line feed, find gives npos, the sum wraps to 0 and the empty string fails the comparison.
  EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1), "<?xml version='1.0'?>\r\n");
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
    ASSERT_EQ(bytes[at - 1], '\r') << "bare line feed at " << at;
  const std::size_t secondLine = bytes.find('\n') + 1;
  EXPECT_EQ(bytes.substr(secondLine, bytes.find('\r', secondLine) - secondLine), "<prop.map version='4'>");
  EXPECT_NE(bytes.find("<key>OZR</key>"), std::string::npos);

  const PropList saved = ReadPropListFile(PrefsFilePath());
  EXPECT_EQ(saved.Keys(), std::vector<std::string>{"OZR"});
  // One key was changed, yet the file holds the full set of defaults beside it: a save writes the
  // whole group, not just the difference.
  PropList expected = DefaultGroup();
  expected.SetString("OutputFilePath", u"/renders/out");
  EXPECT_TRUE(*saved.FindPropList("OZR") == expected);
}

TEST_F(PreferencesTest, OneChangeWritesOnceAndKeepsTheHostsKeys) {
  // "BrightnessLevel2" has no default, so it stands for the keys of a host that the store does not
  // know and must carry through a save.
  WritePropListFile(PrefsFilePath(), PrefsWithGroup([](PropList& group) { group.SetInt("BrightnessLevel2", 7); }));
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.mAppPrefs->SetBool(kWarnOnRemove, false);
  preferences.SaveCurrentPrefs();

  const PropList file = ReadPropListFile(PrefsFilePath());
  const PropList* saved = file.FindPropList("OZR");
  ASSERT_NE(saved, nullptr);
  int brightness = 0;
  bool warn = true;
  EXPECT_TRUE(saved->GetInt("BrightnessLevel2", brightness));
  EXPECT_EQ(brightness, 7);
  EXPECT_TRUE(saved->GetBool("WarnOnRemove", warn));
  EXPECT_FALSE(warn);

  // Nothing changed since: a second save leaves whatever is on disk alone.
  WriteFileBytes(PrefsFilePath(), "marker");
  preferences.SaveCurrentPrefs();
  // "marker" is not a property list, so a save that did run would have replaced these bytes.
  EXPECT_EQ(ReadFileBytes(PrefsFilePath()), "marker");
}

// The save is a three-way merge of the loaded values, the ones in memory and the ones now on disk.
// Ours went from 1 to 2 in memory, so 2 wins over the 9 on disk. Theirs is still 1 in memory as
// loaded, so the 5 on disk stays. Removed was taken out in memory, so it goes although the disk
// still has it.
TEST_F(PreferencesTest, ASaveMergesItsChangesOntoWhatAnotherWriterLeftInTheFile) {
  WritePropListFile(PrefsFilePath(), PrefsWithGroup([](PropList& g) {
                      g.SetInt("Ours", 1);
                      g.SetInt("Removed", 1);
                      g.SetInt("Theirs", 1);
                    }));
  Initialize();
  // The store has to be loaded before the file is rewritten below; loaded later, it would take the
  // other writer's values as its starting point and there would be nothing to merge. The reference
  // is used again after the save, which keeps the same list object.
  PropList& group = *CPreferences::GetInstance().mAppPrefs;
  group.SetInt("Ours", 2);
  group.Remove("Removed");
  PropList changedMeanwhile = PrefsWithGroup([](PropList& g) {
    g.SetInt("Ours", 9);
    g.SetInt("Removed", 1);
    g.SetInt("Theirs", 5);
    g.SetString("Sealed", u"pv1:stored by another writer");
  });
  // A whole group beside "OZR" is foreign to the store as well and has to outlive the save.
  changedMeanwhile.AddPropList("HostGroup")->SetBool("Kept", true);
  WritePropListFile(PrefsFilePath(), changedMeanwhile);
  CPreferences::GetInstance().SaveCurrentPrefs();

  const PropList file = ReadPropListFile(PrefsFilePath());
  const PropList* saved = file.FindPropList("OZR");
  ASSERT_NE(saved, nullptr);
  int ours = 0, theirs = 0;
  UString sealed;
  EXPECT_TRUE(saved->GetInt("Ours", ours));
  EXPECT_EQ(ours, 2) << "this instance's change";
  EXPECT_FALSE(saved->Contains("Removed")) << "this instance's removal";
  EXPECT_TRUE(saved->GetInt("Theirs", theirs));
  EXPECT_EQ(theirs, 5) << "the other writer's change";
  EXPECT_TRUE(saved->GetString("Sealed", sealed) && sealed == u"pv1:stored by another writer");
  // WarnOnRemove is in neither of the files written above; it can only come from the defaults in
  // memory.
  EXPECT_TRUE(saved->Contains("WarnOnRemove")) << "the whole group is written";
  EXPECT_NE(file.FindPropList("HostGroup"), nullptr);

  // A group of the wrong type on disk gives way to the one in memory.
  PropList wrongGroup;
  wrongGroup.SetString("OZR", u"not a list");
  WritePropListFile(PrefsFilePath(), wrongGroup);
  // A new change is needed here, since the first save left nothing pending and Terminate would not
  // touch the wrong file.
  group.SetInt("Ours", 3);
  Terminate();
  ASSERT_TRUE(ReadPropListFile(PrefsFilePath()).FindPropList("OZR") != nullptr);
  EXPECT_TRUE(ReadPropListFile(PrefsFilePath()).FindPropList("OZR")->GetInt("Ours", ours));
  EXPECT_EQ(ours, 3);
}

// As a host saves: a setting changes and is saved, another changes and the
// application quits. Neither save loses what another instance changed or a
// credential stored under a name this store never declared.
TEST_F(PreferencesTest, EachOfTwoSavesKeepsAnotherWritersChangesAndUndeclaredCredentials) {
  WritePropListFile(PrefsFilePath(), PrefsWithGroup([](PropList& g) { g.SetInt("Theirs", 1); }));
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  // The file changes after the store has loaded Theirs as 1, so memory is behind the disk from
  // here on.
  WritePropListFile(PrefsFilePath(), PrefsWithGroup([](PropList& g) { g.SetInt("Theirs", 5); }));
  ASSERT_TRUE(preferences.SetCredential("undeclared", u"kept"));
  preferences.mAppPrefs->SetBool(kWarnOnRemove, false);
  preferences.SaveCurrentPrefs();
  // The second save is the harder one. If the first save took the file's 5 as its new starting
  // point but left 1 in memory, this save would see 1 as a change of its own and write it over the
  // 5.
  preferences.mAppPrefs->SetBool(kRemoveOnExit, false);
  Terminate();

  const PropList file = ReadPropListFile(PrefsFilePath());
  const PropList* saved = file.FindPropList("OZR");
  ASSERT_NE(saved, nullptr);
  int theirs = 0;
  bool warn = true, removeOnExit = true;
  EXPECT_TRUE(saved->GetInt("Theirs", theirs));
  EXPECT_EQ(theirs, 5) << "the other instance's change";
  EXPECT_TRUE(saved->GetBool("WarnOnRemove", warn) && !warn) << "the first save's change";
  EXPECT_TRUE(saved->GetBool("RemoveOnExit", removeOnExit) && !removeOnExit) << "the second save's change";
  // A new start reads the credential from the file, so the check does not rest on anything the
  // earlier store remembered.
  Initialize();
  UString value;
  EXPECT_TRUE(CPreferences::GetInstance().GetCredential("undeclared", value));
  EXPECT_EQ(value, u"kept");
  Terminate();
}

// A waiting time gets its default together with its switch, never alone. With StartWhenIdle
// missing, a stored IdleTime of 7.5 is overwritten by 2.0; with the switch present, 7.5 stays, and
// a missing time stays missing. WatchFolderWait and WatchFolderWaitTime follow the same rule,
// independently of the first pair.
TEST_F(PreferencesTest, PresentValuesStayAndTheWaitingTimesFollowTheirSwitches) {
  struct Case {
    const char* name;
    void (*fill)(PropList&);
    bool idleTimePresent;
    // Compared only when idleTimePresent is true; the same goes for waitTime and its flag.
    double idleTime;
    bool waitTimePresent;
    double waitTime;
  };
  const Case cases[] = {
      {"empty group", [](PropList&) {}, true, 2.0, true, 2.0},
      {"switches present, no times",
       [](PropList& g) {
         g.SetBool("StartWhenIdle", true);
         g.SetBool("WatchFolderWait", false);
       },
       false, 0, false, 0},
      {"switches missing, times present",
       [](PropList& g) {
         g.SetDouble("IdleTime", 7.5);
         g.SetDouble("WatchFolderWaitTime", 9.0);
       },
       true, 2.0, true, 2.0},
      {"switches and times present",
       [](PropList& g) {
         g.SetBool("StartWhenIdle", false);
         g.SetDouble("IdleTime", 7.5);
         g.SetBool("WatchFolderWait", true);
         g.SetDouble("WatchFolderWaitTime", 9.0);
       },
       true, 7.5, true, 9.0},
      {"only the folder switch", [](PropList& g) { g.SetBool("WatchFolderWait", true); }, true, 2.0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePropListFile(PrefsFilePath(), PrefsWithGroup(c.fill));
    Initialize();
    const PropList& group = *CPreferences::GetInstance().mAppPrefs;
    // No case expects -1, so a getter that reports success without writing its output is caught.
    double idle = -1, wait = -1;
    EXPECT_EQ(group.GetDouble("IdleTime", idle), c.idleTimePresent);
    EXPECT_EQ(group.GetDouble("WatchFolderWaitTime", wait), c.waitTimePresent);
    if (c.idleTimePresent) EXPECT_EQ(idle, c.idleTime);
    if (c.waitTimePresent) EXPECT_EQ(wait, c.waitTime);
    Terminate();
  }
}

TEST_F(PreferencesTest, AStoredFalseIsNotReplacedByItsDefault) {
  WritePropListFile(PrefsFilePath(), PrefsWithGroup([](PropList& g) {
                      g.SetBool("WarnOnRemove", false);
                      g.SetBool("IncludeSourceXMP", false);
                      // A present 0 must not be taken for a missing value, which would bring back
                      // the default 10.
                      g.SetUInt("XMPExportOptions", 0u);
                    }));
  const PropList& group = *CPreferences::GetInstance().mAppPrefs;
  // Each output starts at something other than the stored value, so the checks below pass only if
  // the getters really wrote to them.
  bool warn = true, includeXMP = true;
  unsigned int options = 99;
  EXPECT_TRUE(group.GetBool("WarnOnRemove", warn));
  EXPECT_TRUE(group.GetBool("IncludeSourceXMP", includeXMP));
  EXPECT_TRUE(group.GetUInt("XMPExportOptions", options));
  EXPECT_FALSE(warn);
  EXPECT_FALSE(includeXMP);
  EXPECT_EQ(options, 0u);
}

TEST_F(PreferencesTest, SystemFolderIsCreatedAndNamedAfterTheApplicationType) {
  // Asking for the folder also makes it, so the check of the disk follows this call.
  EXPECT_EQ(ToPath(CPreferences::GetSystemPrefsDir().FullPath()), SystemPrefsPath());
  EXPECT_TRUE(fs::is_directory(SystemPrefsPath()));
  // The empty user name stands for no account: its file lies directly in the system folder, not in
  // a folder below it.
  EXPECT_EQ(ToPath(CPreferences::GetPrefsFile(UString()).FullPath()), PrefsFilePath());
  EXPECT_EQ(CPreferences::GetPresetsSubFolderName(), u"Presets");
}

TEST_F(PreferencesTest, ASuiteHostNamesTheFolderAfterItsClientName) {
  // The client name takes the place that "Ozrin" has in the path for the other application type.
  // Both settings are made before the folder is first asked for.
  qelcore::config::SetClientName(u"Suite Host");
  KTZ::SetApplicationType(KTZ::ApplicationType::kSuiteHostedEncoder);
  EXPECT_EQ(ToPath(CPreferences::GetSystemPrefsDir().FullPath()),
            home() / "Documents" / "Velmora" / "Suite Host" / "11.0");
}

TEST_F(PreferencesTest, AFolderThatCannotBeMadeIsTriedAgainAndNothingLandsElsewhere) {
  WriteFileBytes(home() / "Documents", "a file where the documents folder belongs");
  // With no folder, the file name alone would be a path relative to the working folder. Working in
  // HOME makes such a stray file appear exactly where the check below looks for it.
  const ozr::testing::ScopedWorkingFolder working(home());
  // An empty path is how the caller learns that the folder could not be made; nothing is thrown.
  EXPECT_TRUE(CPreferences::GetSystemPrefsDir().FullPath().empty());

  Initialize();
  CPreferences::GetInstance().mAppPrefs->SetBool(kWarnOnRemove, false);
  CPreferences::GetInstance().SaveCurrentPrefs();
  EXPECT_FALSE(fs::exists(home() / "OZRPrefs.xml"));

  // Once the obstacle is gone, the next call makes the folder, so the earlier failure was not
  // remembered. The change that could not be saved is still pending, and Terminate writes it.
  fs::remove(home() / "Documents");
  EXPECT_EQ(ToPath(CPreferences::GetSystemPrefsDir().FullPath()), SystemPrefsPath());
  Terminate();
  EXPECT_TRUE(fs::exists(PrefsFilePath()));
}

TEST_F(PreferencesTest, EachUserNameHasAFolderOfItsOwnInsideTheSystemFolder) {
  // Separators, a colon, control characters, blanks at either end and the whole names "." and ".."
  // are escaped; blanks inside a name and "..." are not. A "%" is escaped only where it would read
  // as an escape. So "%/" becomes "%%2F", its "%" being followed by no digits, while a user really
  // called "%%2F" gets "%%252F", as the second "%" there does start an escape. The two names stay
  // apart.
  const struct {
    UString user;
    const char* folder;
  } cases[] = {
      // Names an earlier version already used as they are keep their folder.
      {u"alice", "alice"},
      {u"Jane Doe", "Jane Doe"},
      {u"a_b", "a_b"},
      {u"_", "_"},
      {u"...", "..."},
      {u"J\u00f6rg", "J\xc3\xb6rg"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      // A "%" that cannot be read as the start of an escape stays as it is.
      {u"%", "%"},
      {u"50%", "50%"},
      {u"100% done", "100% done"},
      {u"%g1", "%g1"},
      {u"%2", "%2"},
      {u"%2f", "%2f"},  // escapes use upper-case digits only
      {u"%u12", "%u12"},
      // Names that shared a folder before each get their own.
      {u"a/b", "a%2Fb"},
      {u"a\\b", "a%5Cb"},
      {u"a:b", "a%3Ab"},
      {u"../x", "..%2Fx"},
      {u"..\\..", "..%5C.."},
      {u"x/../../y", "x%2F..%2F..%2Fy"},
      {u"..", "%2E%2E"},
      {u".", "%2E"},
      {u"  ", "%20%20"},
      {u" bob ", "%20bob%20"},
      {u"bob ", "bob%20"},
      {u"bob", "bob"},
      {u"tab\t", "tab%09"},
      // A "%" that would read as an escape is itself escaped.
      {u"a%2Fb", "a%252Fb"},
      {u"%2E%2E", "%252E%252E"},
      {u"%uD800", "%25uD800"},
      {u"%/", "%%2F"},
      {u"%%2F", "%%252F"},
      {UString(u"lone \xD800"), "lone %uD800"},
      {UString(u"lone \xDFFF"), "lone %uDFFF"},
      {u"lone \uFFFD", "lone \xef\xbf\xbd"},
  };
  // Collects the folders over all the cases. insert reports false for a folder already there, so
  // two names that map to one folder fail the test even if each expected text were matched.
  std::set<fs::path> folders;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path file = ToPath(CPreferences::GetPrefsFile(c.user).FullPath());
    EXPECT_EQ(file, SystemPrefsPath() / c.folder / "OZRPrefs.xml");
    // Resolving the dots shows where the file would really land. With a folder "..", the normal
    // form would lie one level above the system folder and this comparison would fail.
    EXPECT_EQ(file.lexically_normal().parent_path().parent_path(), SystemPrefsPath());
    EXPECT_TRUE(folders.insert(file.parent_path()).second) << "shares its folder with another name";
  }
}

TEST_F(PreferencesTest, TheCurrentUsersFileLiesInTheUsersFolder) {
  const struct {
    const char16_t* user;
    const char* folder;
  } cases[] = {{u"u", "u"}, {u"../x", "..%2Fx"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // The accounts file decides which preferences file is loaded, so both must be written before
    // the start.
    WritePropListFile(AccountsFilePath(), ozr::testing::AccountsFor(c.user));
    const fs::path userFile = SystemPrefsPath() / c.folder / "OZRPrefs.xml";
    WritePropListFile(userFile, PrefsWithGroup([](PropList& g) { g.SetBool("WarnOnRemove", false); }));

    Initialize();
    CPreferences& preferences = CPreferences::GetInstance();
    UString user, lastLogin;
    preferences.GetCurrentUser(user, lastLogin);
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(lastLogin, u"2017-06-01");
    bool warn = true;
    EXPECT_TRUE(preferences.mAppPrefs->GetBool(kWarnOnRemove, warn));
    EXPECT_FALSE(warn);
    preferences.mAppPrefs->SetBool(kRemoveOnExit, false);
    Terminate();

    bool removeOnExit = true;
    EXPECT_TRUE(ReadPropListFile(userFile).FindPropList("OZR")->GetBool("RemoveOnExit", removeOnExit));
    EXPECT_FALSE(removeOnExit);
    // The change must go to the user's file alone, without creating the file used when there is no
    // account.
    EXPECT_FALSE(fs::exists(PrefsFilePath()));
    // An unescaped "../x" would lead out of the system folder to this neighbour of it.
    EXPECT_FALSE(fs::exists(SystemPrefsPath().parent_path() / "x"));
  }
}

TEST_F(PreferencesTest, WithoutAnAccountListTheUserOutputsStayUntouched) {
  CPreferences& preferences = CPreferences::GetInstance();
  // With no current user the two outputs are not written, not even emptied, so a caller has to
  // give them a meaningful value first. The form that returns the name gives an empty string
  // instead.
  UString user = u"kept", lastLogin = u"kept too";
  preferences.GetCurrentUser(user, lastLogin);
  EXPECT_EQ(user, u"kept");
  EXPECT_EQ(lastLogin, u"kept too");
  EXPECT_TRUE(preferences.GetCurrentUser().empty());
}

TEST_F(PreferencesTest, StoredCredentialsWinOverMemoryAtTheSave) {
  WritePropListFile(PrefsFilePath(), PrefsWithGroup([](PropList& g) { g.SetString("token", u"from disk"); }));
  CPreferences& preferences = CPreferences::GetInstance();
  // Declaring a name marks it as a credential. From then on a value put straight into mAppPrefs
  // under that name does not count: a save brings memory in line with what is stored in the file.
  preferences.DeclareCredentialName("token");
  preferences.DeclareCredentialName("absent");
  preferences.mAppPrefs->SetString("token", u"from memory");
  preferences.mAppPrefs->SetString("absent", u"from memory");
  preferences.SaveCurrentPrefs();

  UString token;
  EXPECT_TRUE(preferences.mAppPrefs->GetString("token", token));
  EXPECT_EQ(token, u"from disk");
  // Nothing is stored under "absent", so memory holds nothing under it either.
  EXPECT_FALSE(preferences.mAppPrefs->Contains("absent"));
  // Changing an ordinary setting makes this save write the group, so the file shows how declared
  // names are treated in a real write.
  preferences.mAppPrefs->SetBool(kWarnOnRemove, false);
  preferences.SaveCurrentPrefs();
  // The group is copied out here because the list that ReadPropListFile returns is gone at the end
  // of this statement; a pointer into it would dangle.
  const PropList saved = *ReadPropListFile(PrefsFilePath()).FindPropList("OZR");
  EXPECT_TRUE(saved.GetString("token", token));
  EXPECT_EQ(token, u"from disk");
  EXPECT_FALSE(saved.Contains("absent")) << "a declared name with nothing stored is written as stored";
  UString value;
  EXPECT_FALSE(preferences.GetCredential("absent", value));
}

TEST_F(PreferencesTest, AfterClearReadersAndSavesLeaveTheMissingGroupAlone) {
  const fs::path corePrefs = home() / ".config" / "Velmora" / "Ozrin" / "11.0";
  // The nested folder with a file in it makes the clear delete a tree, not just an empty folder.
  fs::create_directories(corePrefs / "inner");
  WriteFileBytes(corePrefs / "inner" / "state", "x");
  WritePropListFile(PrefsFilePath(), PrefsWithGroup([](PropList& g) { g.SetBool("WarnOnRemove", false); }));

  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  EXPECT_EQ(preferences.ClearPreferences(), 0);
  // After a clear mAppPrefs is null, so code that uses it directly must check it first. The
  // methods of CPreferences called below cope with that themselves.
  EXPECT_EQ(preferences.mAppPrefs, nullptr);
  EXPECT_FALSE(fs::exists(corePrefs));
  // The clear removes the version's folder and stops there; its parent may serve others.
  EXPECT_TRUE(fs::exists(corePrefs.parent_path()));

  // Without a group the readers answer with fixed values, false here and true for the captions,
  // and the setter after them drops its value instead of making a new group.
  EXPECT_FALSE(preferences.IsXMPExportDisabled());
  EXPECT_TRUE(preferences.GetIncludeCaptionsOnImport());
  preferences.SetIncludeCaptionsOnImport(false);
  EXPECT_EQ(preferences.mAppPrefs, nullptr);
  preferences.DeclareCredentialName("token");
  // Neither this save nor the final one may bring the file back, even with a credential name
  // declared in between.
  preferences.SaveCurrentPrefs();
  Terminate();
  EXPECT_FALSE(fs::exists(PrefsFilePath())) << "the user's preferences file goes with the store";
}

// A core folder that cannot be deleted (a file in its place) fails the clear
// only once the store and the user's file are cleared: the next start has the
// defaults.
TEST_F(PreferencesTest, AClearWhoseCoreFolderCannotGoStillResetsTheUsersFile) {
  const fs::path corePrefs = home() / ".config" / "Velmora" / "Ozrin" / "11.0";
  fs::create_directories(corePrefs.parent_path());
  WriteFileBytes(corePrefs, "in the way");
  WritePropListFile(PrefsFilePath(), PrefsWithGroup([](PropList& g) { g.SetBool("WarnOnRemove", false); }));

  Initialize();
  // The exception comes after the store and the file were dealt with, so a caller that catches it
  // must not assume that nothing was cleared. Terminate still works afterwards and writes no old
  // setting back.
  EXPECT_THROW(CPreferences::GetInstance().ClearPreferences(), qelcore::filesupport::dir_exception);
  Terminate();

  ozr::testing::ExpectTheNextStartHasTheDefaults();
}

TEST_F(PreferencesTest, AfterClearTheLogsAndCodecMarkersKeepWorkingAndTheNextStartHasTheDefaults) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.mAppPrefs->SetBool(kWarnOnRemove, false);
  preferences.SaveCurrentPrefs();
  // The log is fetched before the clear and used after it, as a host that keeps the pointer does.
  LogFile* log = LogFile::GetInstance();
  ASSERT_EQ(preferences.ClearPreferences(), 0);

  // Both flags are set, so one call must reach both files that the loop below opens.
  log->WriteToLog(u"encoded after the clear", false, LogFile::kLogToEncodingLog | LogFile::kLogToErrorLog, 0);
  for (const UString& path : {log->GetLogFilePath(), log->GetErrorLogFilePath()}) {
    SCOPED_TRACE(ToPath(path));
    ASSERT_TRUE(fs::exists(ToPath(path)));
    // The logs hold UTF-16 with the low byte first, so the text is searched for in that form; its
    // plain ASCII bytes would not be found.
    EXPECT_NE(ReadFileBytes(ToPath(path)).find(ozr::testing::Utf16LeBytes(u"encoded after the clear")),
              std::string::npos);
  }
  const std::shared_ptr<Dropkit::CodecInstaller> installer = Dropkit::GetCodecInstaller();
  EXPECT_TRUE(installer->CheckInstallFiles(Dropkit::InstallableCodecID::kHEVCVideo));
  EXPECT_TRUE(installer->IsInstalled(Dropkit::InstallableCodecID::kHEVCVideo));
  LogFile::Terminate();
  Terminate();

  ozr::testing::ExpectTheNextStartHasTheDefaults();
}

// Makes the preferences file impossible to replace: the folder read-only for
// an ordinary user; for root, who writes anyway, a folder in the file's place.
class UnwritablePrefsFile {
 public:
  // To be built before the save that should fail. Replacing a file by another needs write
  // permission on its folder, so taking that away is enough for an ordinary user. Root passes such
  // checks, but even root cannot put a file over a folder.
  explicit UnwritablePrefsFile(const fs::path& file) : file_(file) {
    if (::geteuid() == 0) {
      fs::create_directories(file_ / "occupied");
    } else {
      fs::create_directories(file_.parent_path());
      fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
  }
  // Undoes the branch that the constructor took. There is no destructor that does it, so the test
  // calls it before it expects a save to work.
  void Restore() {
    if (::geteuid() == 0)
      fs::remove_all(file_);
    else
      fs::permissions(file_.parent_path(), fs::perms::owner_all);
  }

 private:
  fs::path file_;
};

TEST_F(PreferencesTest, AFailedSaveIsSilentTracedAndTriedAgain) {
  ozr::testing::TraceCapture trace("OZR");
  // The folder is blocked before the start, so no earlier save can have made the file.
  UnwritablePrefsFile blocked(PrefsFilePath());
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.mAppPrefs->SetString(kOutputFilePath, u"private-output-path");
  EXPECT_NO_THROW(preferences.SaveCurrentPrefs());
  EXPECT_FALSE(fs::is_regular_file(PrefsFilePath()));

  const std::vector<std::string> lines = trace.Lines();
  // One failed save gives one line, and the load from a missing file gives none. The check is an
  // ASSERT because lines[0] is read next.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("OZR"), std::string::npos);
  EXPECT_NE(lines[0].find(PrefsFilePath().parent_path().string()), std::string::npos) << lines[0];
  // The trace may say where the save failed but not what was to be saved, since values can be
  // private.
  EXPECT_EQ(lines[0].find("private-output-path"), std::string::npos);

  blocked.Restore();
  // The failed change is still pending, so the final save writes it without it being set again.
  Terminate();
  UString path;
  EXPECT_TRUE(ReadPropListFile(PrefsFilePath()).FindPropList("OZR")->GetString("OutputFilePath", path));
  EXPECT_EQ(path, u"private-output-path");
}

// LastSaveError says why the last save did not write the file, in the words
// of its trace, and is empty again once a save finds nothing to write or
// writes the file.
TEST_F(PreferencesTest, LastSaveErrorSaysWhyUntilASaveHasNothingToWriteOrWrites) {
  // "carol" needs the accounts file that the first case writes; without a current user the store
  // would use the plain file and never meet the obstacle.
  const fs::path userFile = SystemPrefsPath() / "carol" / "OZRPrefs.xml";
  // value is what the failing save tries to write; code and path are the error expected from it.
  // The third case has nothing to block or unblock: U+0001 is not allowed in XML 1.0, so the value
  // itself is the obstacle, and the path named is that of the file.
  const struct {
    const char* name;
    fs::path file;
    std::function<void()> block, unblock;
    UString value;
    std::errc code;
    fs::path path;
  } cases[] = {
      {"a file where the user's folder belongs", userFile,
       [&] {
         WritePropListFile(AccountsFilePath(), ozr::testing::AccountsFor(u"carol"));
         WriteFileBytes(userFile.parent_path(), "in the way");
       },
       [&] { fs::remove(userFile.parent_path()); }, u"/srv/out", std::errc::not_a_directory, userFile.parent_path()},
      {"a folder where the file belongs", PrefsFilePath(), [&] { fs::create_directories(PrefsFilePath() / "in"); },
       [&] { fs::remove_all(PrefsFilePath()); }, u"/srv/out", std::errc::is_a_directory, PrefsFilePath()},
      {"a value that the file form cannot carry", PrefsFilePath(), [] {}, [] {}, u"/srv/\x01",
       std::errc::invalid_argument, PrefsFilePath()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(SystemPrefsPath());
    fs::create_directories(SystemPrefsPath());
    // The obstacle is set up after the folder is emptied and before the start, so that loading
    // meets it as well.
    c.block();
    ozr::testing::TraceCapture trace("OZR");
    Initialize();
    CPreferences& preferences = CPreferences::GetInstance();
    preferences.mAppPrefs->SetString(kOutputFilePath, c.value);
    preferences.SaveCurrentPrefs();
    EXPECT_FALSE(fs::is_regular_file(c.file));
    // A copy is taken, as the next save overwrites what LastSaveError returns.
    const CPreferences::SaveError failed = CPreferences::LastSaveError();
    EXPECT_EQ(failed.code, c.code) << failed.code.message();
    EXPECT_EQ(ToPath(failed.path), c.path);
    const std::vector<std::string> lines = trace.Lines();
    ASSERT_FALSE(failed.message.empty());
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, since the load may have traced lines of its own before the
    // save.
    EXPECT_NE(lines.back().find("preferences not saved: " + failed.message), std::string::npos) << lines.back();

    // Back at the loaded value: nothing to write, nothing failed.
    preferences.mAppPrefs->Remove(kOutputFilePath);
    // OutputFilePath has no default, so removing it puts the group back to what was loaded. The
    // obstacle is still there, yet the save succeeds because it has nothing to write.
    preferences.SaveCurrentPrefs();
    const CPreferences::SaveError unchanged = CPreferences::LastSaveError();
    EXPECT_FALSE(unchanged.code);
    EXPECT_TRUE(unchanged.path.empty());
    EXPECT_TRUE(unchanged.message.empty());

    // Failed again, then written.
    preferences.mAppPrefs->SetString(kOutputFilePath, c.value);
    preferences.SaveCurrentPrefs();
    EXPECT_EQ(CPreferences::LastSaveError().code, c.code);
    c.unblock();
    // For the first two cases this is the value already pending and unblock made the difference;
    // for the third, replacing the value is the cure.
    preferences.mAppPrefs->SetString(kOutputFilePath, u"/srv/out");
    preferences.SaveCurrentPrefs();
    const CPreferences::SaveError written = CPreferences::LastSaveError();
    EXPECT_FALSE(written.code) << written.message;
    EXPECT_TRUE(written.path.empty());
    EXPECT_TRUE(written.message.empty());
    UString path;
    EXPECT_TRUE(ReadPropListFile(c.file).FindPropList("OZR")->GetString("OutputFilePath", path));
    EXPECT_EQ(path, u"/srv/out");
    Terminate();
  }
}

// The final save's failure is told after the last Terminate, when the store
// is gone.
TEST_F(PreferencesTest, LastSaveErrorTellsTheFinalSavesFailureAfterTheLastTerminate) {
  fs::create_directories(PrefsFilePath() / "in");
  Initialize();
  CPreferences::GetInstance().mAppPrefs->SetBool(kRemoveOnExit, false);
  Terminate();
  // LastSaveError is static and is asked without GetInstance, so it has to outlive the store that
  // failed.
  const CPreferences::SaveError failed = CPreferences::LastSaveError();
  EXPECT_EQ(failed.code, std::errc::is_a_directory) << failed.code.message();
  EXPECT_EQ(ToPath(failed.path), PrefsFilePath());
  EXPECT_NE(failed.message.find(PrefsFilePath().string()), std::string::npos) << failed.message;
}

TEST_F(PreferencesTest, NoExceptionLeavesTheFinalSave) {
  // The final save traces that the file cannot be read, and the host's trace
  // sink throws.
  fs::create_directories(SystemPrefsPath());
  // The final save has to deal with this unreadable file, and doing so traces a line, which is the
  // one the sink refuses.
  WriteFileBytes(PrefsFilePath(), "garbage");
  // The test runs in a child, so an exception that ends the process shows up as an exit code and
  // does not take the other tests down with it.
  ozr::testing::ForkedChild child([] {
    Initialize();
    CPreferences::GetInstance().DeclareCredentialName("token");
    CPreferences::GetInstance().mAppPrefs->SetBool(kRemoveOnExit, false);
    // The sink refuses the first line and takes the later ones.
    std::vector<std::string> lines;
    qelcore::debug::SetTraceLevel("OZR", 1);
    // refused lives in the lambda itself, which is why it is mutable. lines is captured by
    // reference, so the sink is taken out again below before the vector is read and goes out of
    // scope.
    qelcore::debug::SetTraceSink([&lines, refused = false](std::string_view line) mutable {
      if (!refused) {
        refused = true;
        throw std::runtime_error("the host's sink refused a line");
      }
      lines.emplace_back(line);
    });
    try {
      Terminate();
    } catch (...) {
      return 2;
    }
    qelcore::debug::SetTraceSink({});
    // The refused line is lost, but the failure that it caused is traced in turn, and the sink
    // accepts that second line. It carries the text of the exception.
    const bool traced = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("preferences not saved at the end: the host's sink refused a line") != std::string::npos;
    });
    if (!traced) return 3;
    const CPreferences::SaveError lost = CPreferences::LastSaveError();
    // The exception brought no error code of its own, so the lost save is told as
    // operation_canceled with the exception's text as the message.
    return lost.code == std::errc::operation_canceled && lost.message == "the host's sink refused a line" ? 0 : 4;
  });
  EXPECT_EQ(child.Wait(), 0) << "-1: the final save ended the process; 2: an exception left Terminate; "
                                "3: the lost save was not traced; 4: LastSaveError does not tell it";
}

// The copies kept beside `file` of what it held when it could not be read.
std::vector<fs::path> KeptCopies(const fs::path& file) {
  // The folder must exist, or the iterator throws. Entries come in no set order, so they are
  // sorted; the names sort by age, and the test of the five newest copies relies on the oldest
  // being first.
  std::vector<fs::path> copies;
  for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-"))
      copies.push_back(entry.path());
  std::sort(copies.begin(), copies.end());
  return copies;
}

TEST_F(PreferencesTest, AnUnreadableFileIsKeptBesideItBeforeItIsReplaced) {
  // With 5000 settings, the cut at half the size falls among them: the file begins as proper XML
  // and breaks off far from its start.
  PropList many;
  PropList* group = many.AddPropList("OZR");
  for (int i = 0; i < 5000; ++i) group->SetInt("HostSetting" + std::to_string(i), i);
  const std::string valid = ozr::testing::PropListBytes(many);
  const struct {
    const char* name;
    std::string bytes;
    bool unreadableByOwner;
  } kinds[] = {
      {"empty", "", false},
      {"not XML", "preferences, but not as XML", false},
      {"cut short", valid.substr(0, valid.size() / 2), false},
      {"wrong root", "<?xml version='1.0'?>\r\n<settings version='4'><prop.list/></settings>\r\n", false},
      {"no read permission", valid, true},
  };
  for (const bool accounts : {false, true}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(accounts ? "accounts file, " : "preferences file, ") + kind.name);
      // Root reads the file whatever its mode is, so it would load normally and no copy would be
      // kept.
      if (kind.unreadableByOwner && ::geteuid() == 0) {
        std::cout << "  (skipped \"" << kind.name << "\": root reads any file)\n";
        continue;
      }
      fs::remove_all(SystemPrefsPath());
      const fs::path file = accounts ? AccountsFilePath() : PrefsFilePath();
      fs::create_directories(SystemPrefsPath());
      WriteFileBytes(file, kind.bytes);
      if (kind.unreadableByOwner) fs::permissions(file, fs::perms::owner_write);
      ozr::testing::TraceCapture trace("OZR");

      Initialize();
      CPreferences& preferences = CPreferences::GetInstance();
      // Each kind of file needs its own change to be rewritten: setting the user, even to none,
      // replaces the accounts file, while a setting replaces the preferences file.
      if (accounts)
        preferences.SetCurrentUser(UString(), u"now");
      else
        preferences.mAppPrefs->SetBool(kRemoveOnExit, false);
      Terminate();

      const std::vector<fs::path> copies = KeptCopies(file);
      // The unreadable file is met both at the load and at the save, but one copy is kept.
      ASSERT_EQ(copies.size(), 1u);
      // The copy has the mode of the file it came from, so in the last case it must be made
      // readable before its bytes can be compared.
      fs::permissions(copies[0], fs::perms::owner_all);
      EXPECT_EQ(ReadFileBytes(copies[0]), kind.bytes);
      const PropList replaced = ReadPropListFile(file);
      if (accounts) {
        EXPECT_NE(replaced.FindPropList("VQDataListKey"), nullptr);
      } else {
        bool removeOnExit = true;
        EXPECT_TRUE(replaced.FindPropList("OZR")->GetBool("RemoveOnExit", removeOnExit));
        EXPECT_FALSE(removeOnExit);
      }
      const std::vector<std::string> lines = trace.Lines();
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(copies[0].filename().string()) != std::string::npos;
      })) << "the copy is not traced";
    }
  }
}

// LastLoadUnreadableFiles names the files that the last load could not read,
// the accounts file first; a save leaves the answer as it is, the next load
// of the user's file and the next store change it.
TEST_F(PreferencesTest, LastLoadUnreadableFilesNamesWhatTheLastLoadCouldNotRead) {
  // Turns the answer into plain paths, in the order given, so that the comparisons check the order
  // too.
  const auto unreadable = [] {
    std::vector<fs::path> paths;
    for (const qelcore::filesupport::File& file : CPreferences::LastLoadUnreadableFiles())
      paths.push_back(ToPath(file.FullPath()));
    return paths;
  };
  fs::create_directories(SystemPrefsPath());
  WriteFileBytes(AccountsFilePath(), "garbage");
  WriteFileBytes(PrefsFilePath(), "garbage");
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  EXPECT_EQ(unreadable(), (std::vector<fs::path>{AccountsFilePath(), PrefsFilePath()}));

  preferences.mAppPrefs->SetBool(kRemoveOnExit, false);
  preferences.SaveCurrentPrefs();
  ASSERT_TRUE(fs::is_regular_file(PrefsFilePath()));
  // The save has just replaced the preferences file with a readable one, yet it is still listed:
  // the answer describes the load, not the present state of the disk.
  EXPECT_EQ(unreadable(), (std::vector<fs::path>{AccountsFilePath(), PrefsFilePath()}));

  // The user's file is loaded again (the accounts file only with the store).
  preferences.SetCurrentUser(UString(), u"now");
  EXPECT_EQ(unreadable(), std::vector<fs::path>{AccountsFilePath()});
  Terminate();

  Initialize();
  CPreferences::GetInstance();
  // A new store starts the list afresh. Both files can be read by now: the save above replaced one
  // and the change of user the other.
  EXPECT_TRUE(unreadable().empty());
  Terminate();
}

// A HOME whose folder name is not UTF-8 (a byte 0xFF), as the environment
// may give it.
class NonUtf8HomePreferencesTest : public PreferencesTest {
 protected:
  // The folder is made and HOME points to it before the base class is set up, so nothing there
  // works with the earlier HOME. The override stays in force for the whole test.
  void SetUp() override {
    fs::create_directories(userHome_);
    ::setenv("HOME", userHome_.c_str(), 1);
    PreferencesTest::SetUp();
  }
  fs::path UserPrefsFilePath() const { return userHome_ / "Documents/Velmora/Ozrin/11.0/OZRPrefs.xml"; }

 private:
  // The byte 0xFF occurs in no valid UTF-8 text, so the name cannot go through UTF-16 and come
  // back the same. home() is called while the object is being built, before SetUp runs.
  fs::path userHome_ = home() / "h\xFF";
};

TEST_F(NonUtf8HomePreferencesTest, AnUnreadableFileIsKeptBesideItAndTheSaveSucceeds) {
  fs::create_directories(UserPrefsFilePath().parent_path());
  WriteFileBytes(UserPrefsFilePath(), "garbage");
  Initialize();
  CPreferences::GetInstance().mAppPrefs->SetBool(kRemoveOnExit, false);
  // This save replaces the file, and the final one then has nothing to write, so one copy is
  // expected below.
  EXPECT_NO_THROW(CPreferences::GetInstance().SaveCurrentPrefs());
  Terminate();

  const std::vector<fs::path> copies = KeptCopies(UserPrefsFilePath());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadFileBytes(copies[0]), "garbage");
  const PropList saved = ReadPropListFile(UserPrefsFilePath());
  ASSERT_NE(saved.FindPropList("OZR"), nullptr);
  bool removeOnExit = true;
  EXPECT_TRUE(saved.FindPropList("OZR")->GetBool("RemoveOnExit", removeOnExit));
  EXPECT_FALSE(removeOnExit);
}

TEST_F(PreferencesTest, AtMostFiveCopiesOfUnreadableFilesAreKeptTheNewest) {
  for (int round = 0; round < 7; ++round) {
    fs::create_directories(SystemPrefsPath());
    WriteFileBytes(PrefsFilePath(), "garbage " + std::to_string(round));
    Initialize();
    // The change makes the final save replace the garbage, and that is what creates the round's
    // copy; a start without a change would leave the file where it is.
    CPreferences::GetInstance().mAppPrefs->SetInt("Round", round);
    Terminate();
  }
  const std::vector<fs::path> copies = KeptCopies(PrefsFilePath());
  ASSERT_EQ(copies.size(), 5u);
  // Seven rounds, 0 to 6, leave five copies. Those of rounds 0 and 1 are gone, so copies[0] holds
  // "garbage 2" and copies[4] holds "garbage 6".
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadFileBytes(copies[i]), "garbage " + std::to_string(i + 2));
}

TEST_F(PreferencesTest, ClearKeepsAnUnreadableFileBesideItBeforeItGoes) {
  fs::create_directories(SystemPrefsPath());
  WriteFileBytes(PrefsFilePath(), "garbage");
  Initialize();
  // A clear deletes the file instead of replacing it, so the user's bytes would be lost here
  // without the copy.
  ASSERT_EQ(CPreferences::GetInstance().ClearPreferences(), 0);
  Terminate();

  EXPECT_FALSE(fs::exists(PrefsFilePath()));
  const std::vector<fs::path> copies = KeptCopies(PrefsFilePath());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadFileBytes(copies[0]), "garbage");
}

TEST_F(PreferencesTest, BadFilesGiveTheDefaultsAndStayAsTheyAreUntilAValueChanges) {
  const std::string valid = ozr::testing::PropListBytes(PrefsWithGroup([](PropList& g) {
    g.SetBool("WarnOnRemove", false);
    g.SetInt("BrightnessLevel2", 3);
  }));
  // Each key has a type other than that of its default: text for a bool and for a number, a bool
  // for a double, a number for text. The file itself is well formed.
  PropList wrongTypes;
  PropList* group = wrongTypes.AddPropList("OZR");
  group->SetString("WarnOnRemove", u"yes");
  group->SetString("XMPExportOptions", u"ten");
  group->SetBool("IdleTime", true);
  group->SetInt("TopLevelThinningTemplateFilePath", 1);
  PropList wrongGroup;
  wrongGroup.SetString("OZR", u"not a list");
  PropList wrongAccounts;
  wrongAccounts.AddPropList("VQDataListKey")->SetInt("CurrentVQUserKey", 5);
  PropList accountsNotAList;
  accountsNotAList.SetString("VQDataListKey", u"u");

  const struct {
    const char* name;
    bool accountsFile;
    // Tells a missing file from an empty one, as both have no bytes.
    bool present;
    std::string bytes;
  } cases[] = {
      {"missing", false, false, ""},
      {"empty", false, true, ""},
      {"not XML", false, true, "preferences, but not as XML"},
      {"truncated", false, true, valid.substr(0, valid.size() / 2)},
      {"wrong root", false, true, "<?xml version='1.0'?>\r\n<settings version='4'><prop.list/></settings>\r\n"},
      {"wrong-type values", false, true, ozr::testing::PropListBytes(wrongTypes)},
      {"group of the wrong type", false, true, ozr::testing::PropListBytes(wrongGroup)},
      {"accounts missing", true, false, ""},
      {"accounts empty", true, true, ""},
      {"accounts not XML", true, true, "\x01\x02\x03"},
      {"accounts truncated", true, true, ozr::testing::PropListBytes(ozr::testing::AccountsFor(u"u")).substr(0, 40)},
      {"accounts wrong root", true, true, "<?xml version='1.0'?>\r\n<prop.list/>\r\n"},
      {"accounts user of the wrong type", true, true, ozr::testing::PropListBytes(wrongAccounts)},
      {"accounts list of the wrong type", true, true, ozr::testing::PropListBytes(accountsNotAList)},
  };
  const PropList defaults = DefaultGroup();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(SystemPrefsPath());
    const fs::path badFile = c.accountsFile ? AccountsFilePath() : PrefsFilePath();
    if (c.present) {
      fs::create_directories(SystemPrefsPath());
      WriteFileBytes(badFile, c.bytes);
    }

    // The first start only reads. Whatever is wrong with the file, it gives no current user and a
    // full set of defaults, and leaves the bytes on disk alone.
    ASSERT_NO_THROW(Initialize());
    CPreferences& preferences = CPreferences::GetInstance();
    EXPECT_TRUE(preferences.GetCurrentUser().empty());
    for (const std::string& key : defaults.Keys())
      EXPECT_EQ(preferences.mAppPrefs->TypeOf(key), defaults.TypeOf(key)) << key;
    Terminate();
    EXPECT_EQ(fs::exists(badFile), c.present);
    if (c.present) EXPECT_EQ(ReadFileBytes(badFile), c.bytes);

    // The second start changes a setting and so must write. As none of the cases yields a user,
    // that goes to the plain preferences file, even when the accounts file is the bad one.
    Initialize();
    CPreferences::GetInstance().mAppPrefs->SetBool(kRemoveOnExit, false);
    Terminate();
    bool removeOnExit = true;
    EXPECT_TRUE(ReadPropListFile(PrefsFilePath()).FindPropList("OZR")->GetBool("RemoveOnExit", removeOnExit));
    EXPECT_FALSE(removeOnExit);
    // No account was changed, so the bad accounts file is neither replaced nor copied.
    if (c.accountsFile && c.present) EXPECT_EQ(ReadFileBytes(AccountsFilePath()), c.bytes);
    // Only a file that cannot be read is kept aside; one with values of the
    // wrong type is read, and its other keys stay in the file.
    bool readable = true;
    // The library's own parser decides what counts as unreadable, so the table needs no column for
    // it. Empty bytes do not parse either, which is why present is asked as well below.
    try {
      PropList parsed;
      qelcore::proplist::utils::LoadPropListFromBuffer(c.bytes, parsed);
    } catch (const std::exception&) {
      readable = false;
    }
    // The whole condition before the question mark selects the count. "empty" gives 1, "missing"
    // gives 0 since there was nothing to keep, "wrong-type values" gives 0 since it was read, and
    // the accounts cases give 0 for the preferences file.
    EXPECT_EQ(KeptCopies(PrefsFilePath()).size(), !c.accountsFile && c.present && !readable ? 1u : 0u);
  }
}

}  // namespace
