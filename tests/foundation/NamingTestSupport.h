#pragma once

#include <filesystem>
#include <string>

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>
#include <qelcore/utility/Unicode.h>
#include "PrefsTestSupport.h"

namespace ozr::testing {

// A started library in a fresh HOME, with the preferences that output naming
// reads set through the store, as a host sets them.
class NamingTest : public FoundationHomeTest {
 protected:
  void SetUp() override {
    FoundationHomeTest::SetUp();
    OZR::foundation::Initialize();
  }
  void TearDown() override {
    OZR::foundation::Terminate();
    FoundationHomeTest::TearDown();
  }

  static void SetPreference(const std::string& key, bool value) {
    OZR::foundation::CPreferences::GetInstance().mAppPrefs->SetBool(key, value);
  }
  static void SetPreference(const std::string& key, const qelcore::UString& value) {
    OZR::foundation::CPreferences::GetInstance().mAppPrefs->SetString(key, value);
  }

  static qelcore::UString ToUString(const std::filesystem::path& path) {
    return qelcore::utility::UTF8ToUTF16(path.string());
  }
};

}  // namespace ozr::testing
