// Preferences and accounts files that are symbolic links, as a user keeps
// them when the files live with the user's other settings elsewhere.

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <FileBytes.h>
#include <TraceCapture.h>
#include <gtest/gtest.h>

#include "PrefsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace OZR::foundation;
using ozr::testing::FolderEntries;
using ozr::testing::ReadFileBytes;
using ozr::testing::ReadPropListFile;
using ozr::testing::WriteFileBytes;
using ozr::testing::WritePropListFile;
using qelcore::proplist::PropList;

class PreferencesLinksTest : public ozr::testing::FoundationHomeTest {
 protected:
  fs::path Dotfiles() const { return home() / "dotfiles"; }
};

// Either file is saved through its link: the file at the end of the chain
// takes the new content in its own folder, with the preferences lock beside
// it, and every link stays. A link that ends nowhere or runs in a loop fails
// the save as any other failure does (traced), and nothing is made anywhere.
TEST_F(PreferencesLinksTest, ASaveThroughALinkReplacesItsTargetAndALinkToNowhereWritesNothing) {
  struct Link {
    fs::path at;  // relative to the system preferences folder
    fs::path to;  // the link's text; relative ones to the link's own folder
  };
  const fs::path dotfiles = Dotfiles();
  const fs::path prefsFolder = SystemPrefsPath();
  const auto cases = [&](const std::string& name) {
    struct Case {
      const char* name;
      std::vector<Link> links;  // the first one is the file itself
      fs::path target;          // the file written, or empty when the save fails
    };
    return std::vector<Case>{
        {"a plain file", {}, prefsFolder / name},
        {"a link to a file in another folder", {{name, dotfiles / name}}, dotfiles / name},
        {"a relative link", {{name, "../../../../dotfiles/mine"}}, dotfiles / "mine"},
        {"a chain of links",
         {{name, dotfiles / "current"}, {dotfiles / "current", "kept/" + name}},
         dotfiles / "kept" / name},
        {"a dangling link", {{name, dotfiles / "missing"}}, {}},
        {"a loop", {{name, dotfiles / "back"}, {dotfiles / "back", prefsFolder / name}}, {}},
    };
  };
  for (const bool accounts : {false, true}) {
    const std::string name = accounts ? "OZRVQprefs" : "OZRPrefs.xml";
    for (const auto& c : cases(name)) {
      SCOPED_TRACE(name + ", " + c.name);
      fs::remove_all(prefsFolder);
      fs::remove_all(dotfiles);
      fs::create_directories(prefsFolder);
      fs::create_directories(dotfiles / "kept");
      if (!c.target.empty())
        WritePropListFile(c.target, accounts ? ozr::testing::AccountsFor(UString())
                                             : ozr::testing::PrefsWithGroup([](PropList& g) { g.SetInt("Host", 7); }));
      for (const Link& link : c.links) fs::create_symlink(link.to, prefsFolder / link.at);
      const std::vector<std::string> before[] = {FolderEntries(prefsFolder), FolderEntries(dotfiles),
                                                 FolderEntries(dotfiles / "kept")};
      ozr::testing::TraceCapture trace("OZR");

      Initialize();
      CPreferences& preferences = CPreferences::GetInstance();
      if (accounts)
        preferences.SetCurrentUser(UString(), u"now");
      else
        preferences.mAppPrefs->SetBool(kRemoveOnExit, false);
      EXPECT_NO_THROW(preferences.SaveCurrentPrefs());
      Terminate();

      for (const Link& link : c.links) {
        const fs::path at = prefsFolder / link.at;
        EXPECT_TRUE(fs::is_symlink(at)) << at;
        if (fs::is_symlink(at)) EXPECT_EQ(fs::read_symlink(at), link.to);
      }
      std::vector<std::string> after[] = {FolderEntries(prefsFolder), FolderEntries(dotfiles),
                                          FolderEntries(dotfiles / "kept")};
      if (c.target.empty()) {
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
          return line.find(" not saved: ") != std::string::npos &&
                 line.find((prefsFolder / name).string()) != std::string::npos;
        })) << "the failed save is not traced";
      } else {
        const PropList saved = ReadPropListFile(c.target);
        UString lastLogin;
        bool removeOnExit = true;
        if (accounts) {
          ASSERT_NE(saved.FindPropList("VQDataListKey"), nullptr);
          EXPECT_TRUE(saved.FindPropList("VQDataListKey")->GetString("VQUserLastLoginKey", lastLogin));
          EXPECT_EQ(lastLogin, u"now");
        } else {
          ASSERT_NE(saved.FindPropList("OZR"), nullptr);
          EXPECT_TRUE(saved.FindPropList("OZR")->GetBool("RemoveOnExit", removeOnExit));
          EXPECT_FALSE(removeOnExit);
          // The one thing a save adds: the lock file, beside the file it guards.
          const fs::path lock = c.target.string() + ".lock";
          EXPECT_TRUE(fs::is_regular_file(lock)) << lock;
          for (std::vector<std::string>& entries : after) std::erase(entries, lock.filename().string());
        }
      }
      EXPECT_EQ(after[0], before[0]) << "something made or left beside the link";
      EXPECT_EQ(after[1], before[1]);
      EXPECT_EQ(after[2], before[2]);
    }
  }
}

// The copy of a linked file that cannot be read is kept beside that file, a
// second name of its bytes there, not beside the link (where it would be a
// link that the save then points at the new content).
TEST_F(PreferencesLinksTest, AnUnreadableLinkedFileIsKeptBesideItsTarget) {
  fs::create_directories(SystemPrefsPath());
  fs::create_directories(Dotfiles());
  WriteFileBytes(Dotfiles() / "OZRPrefs.xml", "garbage");
  fs::create_symlink("../../../../dotfiles/OZRPrefs.xml", PrefsFilePath());

  Initialize();
  CPreferences::GetInstance().mAppPrefs->SetBool(kRemoveOnExit, false);
  Terminate();

  EXPECT_EQ(FolderEntries(SystemPrefsPath()), std::vector<std::string>{"OZRPrefs.xml"});
  EXPECT_TRUE(fs::is_symlink(PrefsFilePath()));
  std::vector<std::string> copies;
  for (const std::string& entry : FolderEntries(Dotfiles()))
    if (entry.starts_with("OZRPrefs.xml.unreadable-")) copies.push_back(entry);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_FALSE(fs::is_symlink(Dotfiles() / copies[0]));
  EXPECT_EQ(ReadFileBytes(Dotfiles() / copies[0]), "garbage");
  bool removeOnExit = true;
  EXPECT_TRUE(ReadPropListFile(Dotfiles() / "OZRPrefs.xml").FindPropList("OZR")->GetBool("RemoveOnExit", removeOnExit));
  EXPECT_FALSE(removeOnExit);
}

// Clearing through a link resets the file the link leads to and keeps the
// link, whether that file held settings only or could not be read (its copy
// then kept beside it): the next start has the defaults and a save still goes
// through the link.
TEST_F(PreferencesLinksTest, ClearingThroughALinkResetsItsTargetAndKeepsTheLink) {
  const fs::path target = Dotfiles() / "OZRPrefs.xml";
  for (const bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "settings only" : "unreadable");
    fs::remove_all(SystemPrefsPath());
    fs::remove_all(Dotfiles());
    fs::create_directories(SystemPrefsPath());
    fs::create_directories(Dotfiles());
    if (readable)
      WritePropListFile(target, ozr::testing::PrefsWithGroup([](PropList& g) { g.SetBool("WarnOnRemove", false); }));
    else
      WriteFileBytes(target, "garbage");
    fs::create_symlink(target, PrefsFilePath());

    Initialize();
    ASSERT_EQ(CPreferences::GetInstance().ClearPreferences(), 0);
    Terminate();

    EXPECT_TRUE(fs::is_symlink(PrefsFilePath())) << "the link is gone";
    ASSERT_TRUE(fs::is_regular_file(target));
    const std::vector<std::string> entries = FolderEntries(Dotfiles());
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& entry) { return entry.starts_with("OZRPrefs.xml.unreadable-"); }),
              readable ? 0 : 1);
    ozr::testing::ExpectTheNextStartHasTheDefaults();
    Initialize();
    CPreferences::GetInstance().mAppPrefs->SetBool(kRemoveOnExit, false);
    Terminate();
    EXPECT_TRUE(fs::is_symlink(PrefsFilePath()));
    bool removeOnExit = true;
    EXPECT_TRUE(ReadPropListFile(target).FindPropList("OZR")->GetBool("RemoveOnExit", removeOnExit));
    EXPECT_FALSE(removeOnExit);
  }
}

}  // namespace
