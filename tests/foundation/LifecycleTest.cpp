#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include <FileBytes.h>
#include <Spindle/MemoryBackEnd.h>
#include <Spindle/SpindleHost.h>
#include <TRN/Exception.h>
#include <gtest/gtest.h>
#include <qelcore/config/Config.h>
#include <qelcore/threads/MainThread.h>
#include <qelcore/utility/Unicode.h>

#include "../spindle/TestBackEnds.h"
#include "PrefsTestSupport.h"

namespace {

using namespace OZR::foundation;
using ozr::testing::FoundationHomeTest;

bool ExecutorAlive() { return static_cast<bool>(qelcore::threads::GetMainThreadExecutor()); }

std::filesystem::path ToPath(const UString& path) {
  return std::filesystem::path(qelcore::utility::UTF16ToUTF8(path).c_str());
}

TEST(LifecycleIdentityTest, ConstantsVersionsAndMainWindowName) {
  EXPECT_EQ(kOZRApplicationName, u"Ozrin");
  EXPECT_EQ(kOZRApplicationVersion, u"11.1.2");
  EXPECT_EQ(kOZRApplicationInternalVersion, u"11.0");
  EXPECT_EQ(MajorVersion(), 11u);
  EXPECT_EQ(MinorVersion(), 1u);
  EXPECT_EQ(MinorVersionForPreferences(), 0u);

  const UString& name = GetMainWindowName();
  EXPECT_EQ(name, u"Ozrin VQ 2017");
  EXPECT_EQ(&GetMainWindowName(), &name);
}

TEST(LifecycleIdentityTest, InitQELCoreHandsTheIdentityToTheCoreLayer) {
  InitQELCore();
  EXPECT_EQ(qelcore::config::GetApplicationName(), u"Ozrin");
  EXPECT_EQ(qelcore::config::GetClientVersion(), u"11.1.2");
  EXPECT_EQ(qelcore::config::GetClientInternalVersion(), u"11.0");
  EXPECT_EQ(qelcore::config::GetSuiteClientVersion_NumberOnly(), u"11.0");
  EXPECT_EQ(qelcore::config::GetCompanyName(), u"Velmora");
  EXPECT_EQ(qelcore::config::GetClientBuildNumber(), u"BUILD");
  EXPECT_EQ(qelcore::config::GetClientPatchNumber(), u"2");
}

class LifecycleTest : public FoundationHomeTest {};

TEST_F(LifecycleTest, OnlyTheLastTerminateSavesAndReleases) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.mAppPrefs->SetBool(kWarnOnRemove, false);
  Initialize();
  EXPECT_EQ(&CPreferences::GetInstance(), &preferences);

  Terminate();
  EXPECT_FALSE(std::filesystem::exists(PrefsFilePath())) << "the preferences were destroyed early";
  EXPECT_TRUE(ExecutorAlive());
  EXPECT_EQ(&CPreferences::GetInstance(), &preferences);

  Terminate();
  EXPECT_FALSE(ExecutorAlive());
  bool warn = true;
  EXPECT_TRUE(ozr::testing::ReadPropListFile(PrefsFilePath()).FindPropList("OZR")->GetBool("WarnOnRemove", warn));
  EXPECT_FALSE(warn);
}

TEST_F(LifecycleTest, EachFirstInitializeLoadsAfreshFromDisk) {
  Initialize();
  EXPECT_TRUE(qelcore::threads::CurrentThreadIsMainThread());
  Terminate();

  ozr::testing::WritePropListFile(
      PrefsFilePath(), ozr::testing::PrefsWithGroup([](auto& group) { group.SetBool("WarnOnRemove", false); }));
  Initialize();
  bool warn = true;
  EXPECT_TRUE(CPreferences::GetInstance().mAppPrefs->GetBool(kWarnOnRemove, warn));
  EXPECT_FALSE(warn);
  EXPECT_TRUE(ExecutorAlive());
  Terminate();
  EXPECT_FALSE(ExecutorAlive());
}

// A host that starts the library again after its last Terminate, with HOME
// moved in between, finds the preferences under the new HOME.
TEST_F(LifecycleTest, AStartUpAfterTheLastTerminateFindsThePreferencesFolderAgain) {
  Initialize();
  EXPECT_EQ(ToPath(CPreferences::GetSystemPrefsDir().FullPath()), SystemPrefsPath());
  Terminate();

  const ozr::testing::ScopedTempHome movedHome;
  const std::filesystem::path movedFolder = movedHome.path() / "Documents" / "Velmora" / "Ozrin" / "11.0";
  Initialize();
  EXPECT_EQ(ToPath(CPreferences::GetSystemPrefsDir().FullPath()), movedFolder);
  CPreferences::GetInstance().mAppPrefs->SetBool(kWarnOnRemove, false);
  Terminate();
  EXPECT_TRUE(std::filesystem::exists(movedFolder / "OZRPrefs.xml"));
  EXPECT_FALSE(std::filesystem::exists(PrefsFilePath()));
}

TEST_F(LifecycleTest, AnUnpairedTerminateDoesNothing) {
  Terminate();
  Terminate();
  EXPECT_FALSE(ExecutorAlive());

  // The count stayed at zero, so this is a first start-up again ...
  Initialize();
  EXPECT_TRUE(ExecutorAlive());
  CPreferences::GetInstance().mAppPrefs->SetBool(kRemoveOnExit, false);
  // ... and one Terminate is the last one.
  Terminate();
  EXPECT_FALSE(ExecutorAlive());
  EXPECT_TRUE(std::filesystem::exists(PrefsFilePath()));
}

TEST_F(LifecycleTest, AFailedStartUpLeavesTheMutexFreeAndTheCountWhereItWas) {
  SPN::SetSpindle(TRN::InterfaceRef<SPN::ISpindle>(new ozr::testing::BackEndWithoutPreferences));
  EXPECT_THROW(Initialize(), TRN::NullInterfaceException);
  EXPECT_FALSE(ExecutorAlive());

  // The next Initialize, here from another thread (so the mutex must be
  // free), is a first one again: the whole start-up runs, from a fresh load.
  ozr::testing::WritePropListFile(
      PrefsFilePath(), ozr::testing::PrefsWithGroup([](auto& group) { group.SetBool("WarnOnRemove", false); }));
  SPN::SetSpindle({});
  std::promise<bool> done;
  std::future<bool> started = done.get_future();
  std::thread([&done] {
    Initialize();
    bool warn = true;
    done.set_value(ExecutorAlive() && CPreferences::GetInstance().mAppPrefs->GetBool(kWarnOnRemove, warn) && !warn);
  }).detach();
  ASSERT_EQ(started.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the mutex stayed locked";
  EXPECT_TRUE(started.get()) << "the start-up did not run again";

  // One Terminate matches the one Initialize that succeeded.
  Terminate();
  EXPECT_FALSE(ExecutorAlive());
}

// Threads that each start and stop the library find it started for as long
// as they hold their count, and the last one out shuts it down.
TEST_F(LifecycleTest, ThreadsStartingAndStoppingAtOnceEachFindTheLibraryStarted) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::atomic<int> startedWithoutExecutor{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        Initialize();
        if (!ExecutorAlive()) ++startedWithoutExecutor;
        Terminate();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(startedWithoutExecutor.load(), 0);
  EXPECT_FALSE(ExecutorAlive()) << "the count did not come back to zero";

  Initialize();
  EXPECT_TRUE(ExecutorAlive());
  Terminate();
  EXPECT_FALSE(ExecutorAlive());
}

// A back end whose first use calls back into the library's start-up and
// shut-down on the same thread, as start-up code of a host component may.
class ReenteringBackEnd final : public TRN::RefCountedImpl<SPN::ISpindle> {
 public:
  SPN::Result QueryInterface(const SPN::InterfaceID& iid, void** result) override {
    ++reentered;
    Initialize();
    Terminate();
    return inner_->QueryInterface(iid, result);
  }
  TRN::InterfaceRef<SPN::IProjectPathTarget> GetProjectPathTarget() override {
    return inner_->GetProjectPathTarget();
  }
  std::atomic<int> reentered{0};

 private:
  TRN::InterfaceRef<SPN::ISpindle> inner_{new SPN::MemoryBackEnd};
};

TEST_F(LifecycleTest, StartUpCodeMayCallBackIntoTheLifecycleOnTheSameThread) {
  TRN::InterfaceRef<ReenteringBackEnd> backEnd(new ReenteringBackEnd);
  SPN::SetSpindle(backEnd);
  // On a thread of its own, so that a lock that is not recursive shows as a
  // start-up that never returns instead of a test that hangs.
  std::promise<void> done;
  std::future<void> started = done.get_future();
  std::thread([&done] {
    Initialize();
    done.set_value();
  }).detach();
  ASSERT_EQ(started.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "start-up deadlocked on its own lock";
  EXPECT_GE(backEnd->reentered.load(), 1);
  EXPECT_TRUE(ExecutorAlive());

  // The nested pair only counted: one Terminate is the last.
  Terminate();
  EXPECT_FALSE(ExecutorAlive());
  SPN::SetSpindle({});
}

}  // namespace
