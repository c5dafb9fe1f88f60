/*
 * Runs the library's start and stop around tests and moves property lists between memory and disk.
 * Lists are written through PropListBytes and read back with the core layer's loader. Failures in
 * the reading and default checks are recorded without ending the test.
 */
#include "PrefsTestSupport.h"

#include <FileBytes.h>
#include <Spindle/SpindleHost.h>
#include <gtest/gtest.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <ozr/foundation/OZRPreferences.h>
#include <qelcore/filesupport/NativePath.h>
#include <qelcore/proplist/PropListXML.h>

namespace ozr::testing {

void FoundationHomeTest::SetUp() {
  applicationType_ = KTZ::GetApplicationType();
  OZR::foundation::InitQELCore();
}

void FoundationHomeTest::TearDown() {
  SPN::SetSpindle({});
  OZR::foundation::Initialize();
  OZR::foundation::Terminate();
  SPN::SetSpindle({});
  // Comes last, so the Initialize and Terminate pair above still runs under the type the test left
  // set.
  KTZ::SetApplicationType(applicationType_);
}

std::string PropListBytes(const qelcore::proplist::PropList& list) {
  return qelcore::proplist::utils::WritePropList(list);
}

void WritePropListFile(const std::filesystem::path& path, const qelcore::proplist::PropList& list) {
  std::filesystem::create_directories(path.parent_path());
  WriteFileBytes(path, PropListBytes(list));
}

qelcore::proplist::PropList ReadPropListFile(const std::filesystem::path& path) {
  qelcore::proplist::PropList list;
  try {
    qelcore::proplist::utils::LoadPropList(qelcore::filesupport::PathFromNativeBytes(path.native()), list, 0);
  } catch (const std::exception& error) {
    // Non-fatal: the caller still gets a list, possibly empty, and carries on.
    ADD_FAILURE() << "cannot read " << path << ": " << error.what();
  }
  return list;
}

qelcore::proplist::PropList AccountsFor(const qelcore::UString& user) {
  qelcore::proplist::PropList accounts;
  qelcore::proplist::PropList* account = accounts.AddPropList("VQDataListKey");
  account->SetString("CurrentVQUserKey", user);
  account->SetString("VQUserLastLoginKey", u"2017-06-01");
  return accounts;
}

void ExpectTheNextStartHasTheDefaults() {
  OZR::foundation::Initialize();
  // Starts at false, the opposite of the default, so a lookup that leaves it untouched cannot pass
  // for true.
  bool warn = false;
  // EXPECT rather than ASSERT, so a mismatch still reaches Terminate.
  EXPECT_TRUE(OZR::foundation::CPreferences::GetInstance().mAppPrefs->GetBool(OZR::foundation::kWarnOnRemove, warn));
  EXPECT_TRUE(warn) << "the value from before the clear came back";
  OZR::foundation::Terminate();
}

}  // namespace ozr::testing
