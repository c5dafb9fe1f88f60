/*
 * Checks how the preferences singleton handles the current user: the accounts file that records
 * the login, the loading and saving of preferences on a switch, and the folder names made from
 * user names. Each test changes state through the singleton, then compares both what memory
 * returns and what is on disk. The tests that need a fresh start or a complete shutdown call
 * Initialize and Terminate themselves.
 */
#include <ozr/foundation/OZRAppUtils.h>
#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>

#include <filesystem>
#include <string>

#include <FileBytes.h>
#include <gtest/gtest.h>
#include <qelcore/utility/Unicode.h>

#include "PrefsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace OZR::foundation;
using ozr::testing::ReadPropListFile;
using ozr::testing::WriteFileBytes;
using qelcore::proplist::PropList;

class AccountsTest : public ozr::testing::FoundationHomeTest {};

fs::path ToPath(const UString& path) { return fs::path(qelcore::utility::UTF16ToUTF8(path).c_str()); }

TEST_F(AccountsTest, TheCurrentUserIsSavedInTheAccountsFile) {
  CPreferences& preferences = CPreferences::GetInstance();
  EXPECT_TRUE(preferences.GetCurrentUser().empty());
  // Marker values show that the getter leaves both outputs alone when no account is stored; empty
  // strings could not tell that from a getter that clears them.
  UString user = u"untouched";
  UString lastLogin = u"untouched";
  preferences.GetCurrentUser(user, lastLogin);
  EXPECT_TRUE(user == u"untouched" && lastLogin == u"untouched") << "no account list";

  preferences.SetCurrentUser(u"u", u"2017-06-01T10:00");
  EXPECT_TRUE(preferences.GetCurrentUser() == u"u");
  preferences.GetCurrentUser(user, lastLogin);
  EXPECT_TRUE(user == u"u" && lastLogin == u"2017-06-01T10:00");

  PropList expected;
  PropList* account = expected.AddPropList("VQDataListKey");
  account->SetString("CurrentVQUserKey", u"u");
  account->SetString("VQUserLastLoginKey", u"2017-06-01T10:00");
  // The whole list is compared, so an extra key in the file fails the test as well as a missing
  // one.
  EXPECT_TRUE(ReadPropListFile(AccountsFilePath()) == expected);
}

TEST_F(AccountsTest, SwitchingUserLoadsThatUsersPreferences) {
  // The file holds just two settings. The others have to come from the defaults when the user is
  // loaded, which the check of kIncrementOutputFilePath relies on.
  ozr::testing::WritePropListFile(SystemPrefsPath() / "u" / "OZRPrefs.xml",
                                  ozr::testing::PrefsWithGroup([](PropList& group) {
                                    group.SetBool(kWarnOnRemove, false);
                                    group.SetString(kOutputFilePath, u"/u/renders");
                                  }));
  const std::string userFile = ozr::testing::ReadFileBytes(SystemPrefsPath() / "u" / "OZRPrefs.xml");
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.mAppPrefs->SetString(kOutputFilePath, u"/unsaved");

  preferences.SetCurrentUser(u"u", u"now");
  UString path;
  // Starts as the opposite of the stored false, so a getter that leaves it alone fails. The next
  // check relies on the reverse: it is false by then and must become true.
  bool warn = true;
  ASSERT_TRUE(preferences.mAppPrefs->GetString(kOutputFilePath, path));
  EXPECT_TRUE(path == u"/u/renders");
  EXPECT_TRUE(preferences.mAppPrefs->GetBool(kWarnOnRemove, warn) && !warn);
  EXPECT_TRUE(preferences.mAppPrefs->GetBool(kIncrementOutputFilePath, warn) && warn) << "defaults filled in";
  preferences.SaveCurrentPrefs();
  // Memory now holds defaults that the file lacks, yet saving must not rewrite it. That works only
  // if changes are measured from the state just after loading, not from the previous user's.
  EXPECT_EQ(ozr::testing::ReadFileBytes(SystemPrefsPath() / "u" / "OZRPrefs.xml"), userFile) << "snapshot retaken";

  preferences.SetCurrentUser(u"newcomer", u"now");
  ASSERT_TRUE(preferences.mAppPrefs->GetString(kOutputFilePath, path));
  EXPECT_TRUE(path == u"/u/renders") << "a user without a file keeps what memory holds";
}

TEST_F(AccountsTest, SwitchingUserFirstSavesTheChangesOfTheUserBefore) {
  // The output folder stored in the preferences file at `file`.
  const auto storedPath = [](const fs::path& file) {
    UString path;
    const PropList prefs = ReadPropListFile(file);
    const PropList* group = prefs.FindPropList("OZR");
    // A non-fatal check, because the fatal ones cannot be used in a function that returns a value.
    // On failure the empty path makes the caller's comparison fail too.
    EXPECT_TRUE(group != nullptr && group->GetString(kOutputFilePath, path)) << file << " holds no output folder";
    return path;
  };
  CPreferences& preferences = CPreferences::GetInstance();
  // With nobody logged in, this change belongs to the common preferences file, and the first login
  // has to write it there before switching.
  preferences.mAppPrefs->SetString(kOutputFilePath, u"/nobody");
  preferences.SetCurrentUser(u"u", u"first");
  EXPECT_TRUE(storedPath(PrefsFilePath()) == u"/nobody");

  // The same user logging in again keeps what was changed.
  preferences.mAppPrefs->SetString(kOutputFilePath, u"/u/renders");
  // A repeated login must not reload the older file over the change; it has to keep the new path
  // in memory and save it.
  preferences.SetCurrentUser(u"u", u"again");
  UString path;
  EXPECT_TRUE(preferences.mAppPrefs->GetString(kOutputFilePath, path) && path == u"/u/renders");
  EXPECT_TRUE(storedPath(SystemPrefsPath() / "u" / "OZRPrefs.xml") == u"/u/renders");
}

TEST_F(AccountsTest, ABadAccountsFileMeansNoCurrentUser) {
  // Well-formed lists with the right keys but the wrong value types, so reading gets past the XML
  // parser and fails on the type.
  PropList numberUser;
  numberUser.AddPropList("VQDataListKey")->SetInt("CurrentVQUserKey", 7);
  PropList listIsString;
  listIsString.SetString("VQDataListKey", u"u");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not XML", "CurrentVQUserKey=u"},
      {"cut short", ozr::testing::PropListBytes(ozr::testing::AccountsFor(u"u")).substr(0, 120)},
      {"user not a string", ozr::testing::PropListBytes(numberUser)},
      {"account list not a list", ozr::testing::PropListBytes(listIsString)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(SystemPrefsPath());
    // The bad file is in place before Initialize, and Terminate ends each case, so no case sees
    // the state of the one before.
    WriteFileBytes(AccountsFilePath(), c.bytes);
    Initialize();
    CPreferences& preferences = CPreferences::GetInstance();
    EXPECT_TRUE(preferences.GetCurrentUser().empty());
    // With no current user, the preferences path must fall back to the common file.
    EXPECT_TRUE(ToPath(CPreferences::GetPrefsFile(preferences.GetCurrentUser()).FullPath()) == PrefsFilePath());
    Terminate();
  }
}

TEST_F(AccountsTest, NoUserNameLeadsOutsideTheSystemPreferencesFolder) {
  struct Case {
    UString user;
    const char* folder;  // the user's folder under the system preferences folder
  };
  // Separators and spaces are percent-encoded. Dots are encoded only when they are the whole name:
  // "../x" becomes "..%2Fx", an ordinary folder name once its slash is gone, while ".." would
  // still mean the parent folder.
  const Case cases[] = {
      {u"../x", "..%2Fx"},
      {u"a/b", "a%2Fb"},
      {u"..", "%2E%2E"},
      {u".", "%2E"},
      {u"  ", "%20%20"},
      {u"x/../../y", "x%2F..%2F..%2Fy"},
      {u"..\\..\\z", "..%5C..%5Cz"},
      {u" alice ", "%20alice%20"},
      {u"a_b", "a_b"},
  };
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  const fs::path common = SystemPrefsPath() / "Presets";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    preferences.SetCurrentUser(c.user, u"now");
    const fs::path userFolder = SystemPrefsPath() / c.folder;
    fs::remove_all(userFolder / "Presets");  // left by an earlier name of the same folder
    EXPECT_EQ(ToPath(CPreferences::GetPrefsFile(c.user).FullPath()), userFolder / "OZRPrefs.xml");

    // With false, the user's own preset folder is returned only if it exists, otherwise the common
    // one; with true, the common one even when the user's exists. Asking must not create the
    // folder, so its absence is checked before the test makes it.
    EXPECT_EQ(ToPath(AppUtils::GetUserPresetDir(false).FullPath()), common) << "no per-user folder yet";
    EXPECT_FALSE(fs::exists(userFolder / "Presets")) << "the per-user folder is not created";
    fs::create_directories(userFolder / "Presets");
    EXPECT_EQ(ToPath(AppUtils::GetUserPresetDir(false).FullPath()), userFolder / "Presets");
    EXPECT_EQ(ToPath(AppUtils::GetUserPresetDir(true).FullPath()), common);

    // The value differs in each case, so there is a change to save and the file gets written.
    preferences.mAppPrefs->SetString(kOutputFilePath, c.user);
    preferences.SaveCurrentPrefs();
    EXPECT_TRUE(fs::exists(userFolder / "OZRPrefs.xml"));
    ASSERT_TRUE(preferences.SetCredential("token", u"secret"));
  }
  // Shut down before the scan, so that files written on the way out are checked too.
  Terminate();

  // Everything written lies in the system preferences folder or, for the
  // credential key, in the private configuration folder.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home())) {
    const fs::path relative = entry.path().lexically_relative(home());
    const std::string top = relative.begin()->string();
    if (top == ".config") continue;
    const fs::path toPrefs = entry.path().lexically_relative(SystemPrefsPath());
    if (!toPrefs.empty() && *toPrefs.begin() != "..") continue;
    // What is left lies outside the preferences folder, so it may only be a folder leading to it.
    // If that folder were home/A/B, home/A would pass, but a file in home/A or a folder home/C
    // would fail.
    EXPECT_TRUE(entry.is_directory() && SystemPrefsPath().string().starts_with(entry.path().string()))
        << "unexpected " << relative;
  }
}

}  // namespace
