#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>

#include <chrono>
#include <future>
#include <thread>

#include <FileBytes.h>
#include <Spindle/SpindleHost.h>
#include <TRN/Exception.h>
#include <gtest/gtest.h>
#include <qelcore/config/Config.h>
#include <qelcore/threads/MainThread.h>

#include "../spindle/TestBackEnds.h"
#include "PrefsTestSupport.h"

namespace {

using namespace OZR::foundation;
using ozr::testing::FoundationHomeTest;

bool ExecutorAlive() { return static_cast<bool>(qelcore::threads::GetMainThreadExecutor()); }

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

TEST_F(LifecycleTest, AFailedStartUpLeavesTheMutexFreeAndTheCountRaised) {
  SPN::SetSpindle(TRN::InterfaceRef<SPN::ISpindle>(new ozr::testing::BackEndWithoutPreferences));
  EXPECT_THROW(Initialize(), TRN::NullInterfaceException);

  // Another thread can take the lifecycle mutex: its Terminate matches the
  // failed Initialize and shuts down.
  std::promise<void> done;
  std::future<void> terminated = done.get_future();
  std::thread([&done] {
    Terminate();
    done.set_value();
  }).detach();
  ASSERT_EQ(terminated.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the mutex stayed locked";

  SPN::SetSpindle({});
  Initialize();
  EXPECT_TRUE(ExecutorAlive());
  Terminate();
  EXPECT_FALSE(ExecutorAlive());
}

}  // namespace
