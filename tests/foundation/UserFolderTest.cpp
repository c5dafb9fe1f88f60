// The folder of each user under the system preferences folder: every name has
// one of its own that can be made, and what an earlier version saved under
// another spelling of the name is found again, never by another user.

#include <ozr/foundation/OZRAppUtils.h>
#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <FileBytes.h>
#include <TraceCapture.h>
#include <gtest/gtest.h>
#include <qelcore/utility/Unicode.h>

#include "PrefsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace OZR::foundation;
using ozr::testing::PrefsWithGroup;
using ozr::testing::ReadFileBytes;
using ozr::testing::ReadPropListFile;
using ozr::testing::WritePropListFile;
using qelcore::proplist::PropList;

fs::path ToPath(const UString& path) { return fs::path(qelcore::utility::UTF16ToUTF8(path).c_str()); }
UString ToText(const std::string& utf8) { return qelcore::utility::UTF8ToUTF16(utf8); }

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The folder name the store gives `user`.
std::string FolderNameOf(const UString& user) {
  return ToPath(CPreferences::GetPrefsFile(user).FullPath()).parent_path().filename().string();
}

// The value of "OutputFilePath" in the preferences file at `path`, or "none".
std::string StoredOutputPath(const fs::path& path) {
  UString value;
  const PropList prefs = ReadPropListFile(path);
  const PropList* group = prefs.FindPropList("OZR");
  if (group == nullptr || !group->GetString("OutputFilePath", value)) return "none";
  return qelcore::utility::UTF16ToUTF8(value).c_str();
}

class UserFolderTest : public ozr::testing::FoundationHomeTest {};

TEST_F(UserFolderTest, EveryNameHasAFolderOfItsOwnThatCanBeMade) {
  const std::string hashOf300a = "3c1292de00a518e36823f9ff908ac2da46be38718c018713403461df077e15f6";
  const struct {
    const char* name;
    std::string user;
    std::string folder;
  } cases[] = {
      // The examples of UserFolderName.h.
      {"300 letters", Repeated("a", 300), Repeated("a", 188) + "%23" + hashOf300a},
      {"100 CJK letters, 300 bytes", Repeated("\xe6\xbc\xa2", 100),
       Repeated("\xe6\xbc\xa2", 62) + "%230c9d3c275d7df93b32296bfeb3e3d90328ce7f118b58b77b2e1178b5872e3d13"},
      {"the file without a user", "OZRPrefs.xml", "%4FZRPrefs.xml"},
      {"the accounts file", "OZRVQprefs", "%4FZRVQprefs"},
      {"the lock file", "OZRPrefs.xml.lock", "%4FZRPrefs.xml.lock"},
      {"an unreadable copy", "OZRVQprefs.unreadable-20170601T101500.250Z",
       "%4FZRVQprefs.unreadable-20170601T101500.250Z"},
      {"a save's temporary", ".OZRPrefs.xml.a1B2c3", "%2EOZRPrefs.xml.a1B2c3"},
      {"the common presets", "Presets", "%50resets"},
      {"the export templates", "Export Templates", "%45xport Templates"},
      {"the preservation rules", "Preservation Rules", "%50reservation Rules"},
      // Spelled like the folder of a name above, it is a folder of its own.
      {"an escaped system file", "%4FZRPrefs.xml", "%254FZRPrefs.xml"},
      {"a shortened folder", Repeated("a", 188) + "%23" + hashOf300a,
       Repeated("a", 188) + "%23ed224f56573cfa2b6bc55b4c736e178e568580b0819ed6e68b75c94097aebc63"},
      {"a system file with an escape", "OZRPrefs.xml./", "%4FZRPrefs.xml.%2F"},
      // At the limit a name is its folder; one byte more and it is shortened.
      {"255 bytes", Repeated("a", 255), Repeated("a", 255)},
      {"256 bytes", Repeated("a", 256),
       Repeated("a", 188) + "%23eae4d3a7627549b383179dc18049964f91a6fed14c9f3fb26705eda3eeda5558"},
      // The readable start never cuts an escape or a character in two.
      {"an escape at the cut", Repeated("a", 187) + "/" + Repeated("b", 100),
       Repeated("a", 187) + "%2320dceebc53f651fc101a3f595dd97aae3b2cb21c928143ff9b59e91d90990243"},
      {"a surrogate pair at the cut", Repeated("a", 187) + Repeated("\xf0\x9f\x98\x80", 20),
       Repeated("a", 187) + "%23ee40467b264d52378786917ded04b79210f89198eaa7c98b3df30074a7025e9c"},
  };
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  // The system folder holds its own files, as it does once a user without a
  // name has saved.
  preferences.mAppPrefs->SetString(kOutputFilePath, u"no user");
  preferences.SaveCurrentPrefs();
  preferences.SetCurrentUser(u"", u"now");
  ASSERT_TRUE(fs::is_regular_file(PrefsFilePath()));
  ASSERT_TRUE(fs::is_regular_file(PrefsFilePath().string() + ".lock"));
  ASSERT_TRUE(fs::is_regular_file(AccountsFilePath()));

  std::set<std::string> folders;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UString user = ToText(c.user);
    EXPECT_EQ(FolderNameOf(user), c.folder);
    EXPECT_LE(c.folder.size(), 255u);
    EXPECT_TRUE(folders.insert(c.folder).second) << "shares its folder with another name";

    preferences.SetCurrentUser(user, u"now");
    preferences.mAppPrefs->SetString(kOutputFilePath, ToText(c.name));
    preferences.SaveCurrentPrefs();
    EXPECT_EQ(StoredOutputPath(SystemPrefsPath() / c.folder / "OZRPrefs.xml"), c.name);
  }
  Terminate();
  EXPECT_EQ(StoredOutputPath(PrefsFilePath()), "no user");
  EXPECT_TRUE(fs::is_regular_file(PrefsFilePath().string() + ".lock"));
  EXPECT_TRUE(fs::is_regular_file(AccountsFilePath()));
}

TEST_F(UserFolderTest, NoUserHasTheNameOfAnEntryOfTheSystemFolder) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  // Every kind of entry the system folder gets: the file without a user, its
  // lock file, the accounts file, copies of both when they cannot be read, and
  // the shared folders.
  preferences.mAppPrefs->SetString(kOutputFilePath, u"first");
  preferences.SaveCurrentPrefs();
  ozr::testing::WriteFileBytes(PrefsFilePath(), "not a property list");
  preferences.mAppPrefs->SetString(kOutputFilePath, u"second");
  preferences.SaveCurrentPrefs();
  preferences.SetCurrentUser(u"", u"now");
  ozr::testing::WriteFileBytes(AccountsFilePath(), "not a property list");
  preferences.SetCurrentUser(u"", u"later");
  (void)AppUtils::GetUserPresetDir(true);
  (void)AppUtils::GetXMPTemplateFolderDir(true);
  (void)AppUtils::GetXMPTemplateFolderDir(false);
  Terminate();

  std::vector<std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(SystemPrefsPath()))
    entries.push_back(entry.path().filename().string());
  EXPECT_EQ(entries.size(), 8u);
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    EXPECT_NE(FolderNameOf(ToText(entry)), entry);
  }
}

// A preferences file in `folder` holding "OutputFilePath" `value`, and a
// preset beside it.
void WriteUserFolder(const fs::path& folder, const char* value) {
  WritePropListFile(folder / "OZRPrefs.xml",
                    PrefsWithGroup([&](PropList& g) { g.SetString("OutputFilePath", ToText(value)); }));
  fs::create_directories(folder / "Presets");
  ozr::testing::WriteFileBytes(folder / "Presets" / "mine.preset", value);
}

TEST_F(UserFolderTest, AFolderAnEarlierVersionGaveTheNameIsTakenOverUnlessItIsAnothers) {
  const std::string hashOf300a = "3c1292de00a518e36823f9ff908ac2da46be38718c018713403461df077e15f6";
  const std::string shortenedOf300a = std::string(188, 'a') + "%23" + hashOf300a;
  const struct {
    std::string user;
    std::string earlier;  // the folder an earlier version gave the user
    std::string today;    // the user's folder now
    bool takenOver;
    bool todayExists;  // the user's folder is there already
  } cases[] = {
      {"100%AB", "100%AB", "100%25AB", true, false},
      {"x%41%42", "x%41%42", "x%2541%2542", true, false},
      // Shaped like the end of a shortened name, but far too short to be one.
      {"a%23" + hashOf300a, "a%23" + hashOf300a, "a%2523" + hashOf300a, true, false},
      // The user's own folder is there: the earlier one stays as it is.
      {"100%AB", "100%AB", "100%25AB", false, true},
      // The earlier folder is another name's today.
      {"bob ", "bob", "bob%20", false, false},
      {" bob", "bob", "%20bob", false, false},
      {"a/b", "a_b", "a%2Fb", false, false},
      {"..", "_", "%2E%2E", false, false},
      {"a%2Fb", "a%2Fb", "a%252Fb", false, false},     // the folder of "a/b"
      {"%20bob", "%20bob", "%2520bob", false, false},  // the folder of " bob"
      // Nobody's today, but spelled as another name ("100%AB") whose folder it
      // may have been: left to that name.
      {" 100%AB", "100%AB", "%20100%25AB", false, false},
      {"a:%AB", "a_%AB", "a%3A%25AB", false, false},
      // The system folder's own, and the shortened folder of 300 times "a".
      {"Presets", "Presets", "%50resets", false, false},
      {shortenedOf300a, shortenedOf300a,
       std::string(188, 'a') + "%23ed224f56573cfa2b6bc55b4c736e178e568580b0819ed6e68b75c94097aebc63", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + (c.todayExists ? ", its folder there" : ""));
    fs::remove_all(SystemPrefsPath());
    const fs::path earlier = SystemPrefsPath() / c.earlier;
    const fs::path today = SystemPrefsPath() / c.today;
    WriteUserFolder(earlier, "earlier data");
    if (c.todayExists) WriteUserFolder(today, "data of today");
    const std::string earlierBytes = ReadFileBytes(earlier / "OZRPrefs.xml");
    WritePropListFile(AccountsFilePath(), ozr::testing::AccountsFor(ToText(c.user)));

    ozr::testing::TraceCapture trace("OZR");
    Initialize();
    UString value;
    const bool found = CPreferences::GetInstance().mAppPrefs->GetString(kOutputFilePath, value);
    const std::vector<std::string> lines = trace.TakeLines();
    Terminate();

    if (c.takenOver) {
      EXPECT_TRUE(found);
      EXPECT_EQ(value, u"earlier data");
      EXPECT_FALSE(fs::exists(earlier));
      ASSERT_TRUE(fs::is_regular_file(today / "Presets" / "mine.preset"));
      EXPECT_EQ(ReadFileBytes(today / "OZRPrefs.xml"), earlierBytes);
      EXPECT_EQ(ReadFileBytes(today / "Presets" / "mine.preset"), "earlier data");
      EXPECT_EQ(lines.size(), 1u);
      const std::string line = lines.empty() ? std::string() : lines[0];
      EXPECT_NE(line.find("taken over"), std::string::npos) << line;
      EXPECT_NE(line.find(earlier.string()), std::string::npos) << line;
      EXPECT_NE(line.find(today.string()), std::string::npos) << line;
    } else {
      EXPECT_EQ(found, c.todayExists);
      if (c.todayExists) EXPECT_EQ(value, u"data of today");
      EXPECT_EQ(ReadFileBytes(earlier / "OZRPrefs.xml"), earlierBytes);
      EXPECT_EQ(ReadFileBytes(earlier / "Presets" / "mine.preset"), "earlier data");
      EXPECT_EQ(fs::exists(today), c.todayExists);
      EXPECT_TRUE(lines.empty()) << lines[0];
    }
  }
}

TEST_F(UserFolderTest, SwitchingToAUserTakesOverItsEarlierFolderOnce) {
  const fs::path earlier = SystemPrefsPath() / "100%AB";
  const fs::path today = SystemPrefsPath() / "100%25AB";
  WriteUserFolder(earlier, "earlier data");
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.SetCurrentUser(u"100%AB", u"now");
  EXPECT_EQ(ToPath(AppUtils::GetUserPresetDir(false).FullPath()), today / "Presets");
  UString value;
  EXPECT_TRUE(preferences.mAppPrefs->GetString(kOutputFilePath, value));
  EXPECT_EQ(value, u"earlier data");

  // A folder made later under the earlier name is nobody's business: the user
  // has a folder of its own now.
  WriteUserFolder(earlier, "made later");
  preferences.SetCurrentUser(u"", u"now");
  preferences.SetCurrentUser(u"100%AB", u"later");
  EXPECT_EQ(StoredOutputPath(earlier / "OZRPrefs.xml"), "made later");
  EXPECT_EQ(StoredOutputPath(today / "OZRPrefs.xml"), "earlier data");
  Terminate();
}

}  // namespace
