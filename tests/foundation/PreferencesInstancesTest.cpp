// Two instances of the application, as two processes of one user sharing
// the preferences files.

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <FileBytes.h>
#include <gtest/gtest.h>

#include "ForkedChild.h"
#include "PrefsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace OZR::foundation;
using ozr::testing::ForkedChild;
using ozr::testing::ProcessSignal;
using ozr::testing::ReadPropListFile;
using qelcore::proplist::PropList;

// The instances are separate processes because the store is one per process: two of them can only
// differ in what they loaded when each has its own memory.
class PreferencesInstancesTest : public ozr::testing::FoundationHomeTest {
 protected:
  // The value of a bool of the group "OZR" in the file at `path`.
  static bool StoredBool(const fs::path& path, const std::string& key) {
    // It stays false when the key is missing, so a caller's EXPECT_FALSE would pass on a key that
    // was never saved; the check below tells the two apart.
    bool value = false;
    const PropList file = ReadPropListFile(path);
    const PropList* group = file.FindPropList("OZR");
    EXPECT_TRUE(group != nullptr && group->GetBool(key, value)) << key << " is not stored";
    return value;
  }
};

TEST_F(PreferencesInstancesTest, TwoInstancesThatEachChangeAKeyKeepBothChanges) {
  // "Host" is changed by neither instance. Its 7 must still be there after two saves, each of
  // which rewrites the group.
  ozr::testing::WritePropListFile(PrefsFilePath(),
                                  ozr::testing::PrefsWithGroup([](PropList& group) { group.SetInt("Host", 7); }));
  ProcessSignal secondLoaded;
  ProcessSignal firstSaved;
  // Both load the same file; the first saves its change and quits, then the
  // second, which never saw that change, saves its own.
  ForkedChild first([&] {
    Initialize();
    // A signal that does not arrive gives exit code 1, which the parent sees in Wait, instead of a
    // run in the wrong order that could pass by chance.
    if (!secondLoaded.Receive()) return 1;
    CPreferences::GetInstance().mAppPrefs->SetBool(kWarnOnRemove, false);
    Terminate();
    firstSaved.Send();
    return 0;
  });
  ForkedChild second([&] {
    Initialize();
    secondLoaded.Send();
    if (!firstSaved.Receive()) return 1;
    CPreferences::GetInstance().mAppPrefs->SetBool(kRemoveOnExit, false);
    Terminate();
    return 0;
  });
  ASSERT_EQ(first.Wait(), 0);
  ASSERT_EQ(second.Wait(), 0);

  // The default is true, and the second instance still holds that true in memory. A save that
  // wrote its whole group over the file would turn the first instance's false back into true.
  EXPECT_FALSE(StoredBool(PrefsFilePath(), "WarnOnRemove")) << "the first instance's change was lost";
  EXPECT_FALSE(StoredBool(PrefsFilePath(), "RemoveOnExit"));
  int host = 0;
  EXPECT_TRUE(ReadPropListFile(PrefsFilePath()).FindPropList("OZR")->GetInt("Host", host));
  EXPECT_EQ(host, 7);
}

TEST_F(PreferencesInstancesTest, ASaveWaitsWhileAnotherInstanceHoldsTheLockFile) {
  fs::create_directories(SystemPrefsPath());
  const fs::path lockFile = SystemPrefsPath() / "OZRPrefs.xml.lock";
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // An flock belongs to the open file, not to the process. The saver opens the lock file itself
  // and so has to wait, although it inherits fd. For the same reason the explicit LOCK_UN below
  // matters: close alone would not release the lock while the child still has its copy of fd.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  ForkedChild saver([] {
    Initialize();
    CPreferences::GetInstance().mAppPrefs->SetBool(kWarnOnRemove, false);
    Terminate();
    return 0;
  });
  // This gives a saver that ignores the lock time to finish and be noticed. On a slow machine the
  // check can miss such a saver, but it cannot fail one that waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(saver.HasEnded()) << "the save did not wait for the lock";
  EXPECT_FALSE(fs::exists(PrefsFilePath()));

  ::flock(fd, LOCK_UN);
  ::close(fd);
  ASSERT_EQ(saver.Wait(), 0);
  EXPECT_FALSE(StoredBool(PrefsFilePath(), "WarnOnRemove"));
}

TEST_F(PreferencesInstancesTest, ANewAccountGetsTheSettingsButNoCredentialOfTheAccountBefore) {
  // Alice's session runs in a process of its own, so the store below starts from her files and not
  // from anything left in memory.
  ForkedChild alice([] {
    Initialize();
    CPreferences& preferences = CPreferences::GetInstance();
    preferences.SetCurrentUser(u"alice", u"monday");
    preferences.mAppPrefs->SetString(kOutputFilePath, u"/alice/renders");
    preferences.SaveCurrentPrefs();
    const bool stored =
        preferences.SetCredential("token", u"alice-secret") && preferences.SetCredential("session", u"alice-session");
    Terminate();
    return stored ? 0 : 1;
  });
  ASSERT_EQ(alice.Wait(), 0);

  // The next start: alice is still the current user, and her file holds both
  // credentials, one of them declared.
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.DeclareCredentialName("token");
  ASSERT_TRUE(preferences.GetCurrentUser() == u"alice");
  UString value;
  ASSERT_TRUE(preferences.GetCredential("token", value));

  preferences.SetCurrentUser(u"mallory", u"tuesday");
  preferences.mAppPrefs->SetBool(kWarnOnRemove, false);
  preferences.SaveCurrentPrefs();
  EXPECT_FALSE(preferences.GetCredential("token", value)) << "mallory opened alice's token";
  // "session" was not declared in this process, so the account change must drop credentials that
  // the store has not been told about as well.
  EXPECT_FALSE(preferences.GetCredential("session", value)) << "mallory opened alice's session";
  UString path;
  EXPECT_TRUE(preferences.mAppPrefs->GetString(kOutputFilePath, path) && path == u"/alice/renders")
      << "a new account starts from the current settings";
  Terminate();

  const fs::path malloryFile = SystemPrefsPath() / "mallory" / "OZRPrefs.xml";
  EXPECT_FALSE(StoredBool(malloryFile, "WarnOnRemove"));
  // Searching the raw bytes covers each key of the file, while GetCredential above asks for two
  // names only.
  EXPECT_EQ(ozr::testing::ReadFileBytes(malloryFile).find("pv1:"), std::string::npos);
}

}  // namespace
