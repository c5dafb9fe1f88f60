#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPathUtils.h>
#include <ozr/foundation/OZRPreferences.h>
#include <qelcore/utility/Unicode.h>
#include "PrefsTestSupport.h"

namespace ozr::testing {

// A started library in a fresh HOME, with the preferences that output naming
// reads set through the store, as a host sets them. The process-wide set of
// claimed names is empty at the start and at the end of each test.
class NamingTest : public FoundationHomeTest {
 protected:
  void SetUp() override {
    FoundationHomeTest::SetUp();
    OZR::foundation::Initialize();
    OZR::foundation::AppUtils::PathUtils::UniqueName::ClearNamesSet();
  }
  void TearDown() override {
    OZR::foundation::AppUtils::PathUtils::UniqueName::ClearNamesSet();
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

  // The source folder "media" under HOME.
  std::filesystem::path Media() const { return home() / "media"; }
  // Paths relative to HOME, as the naming functions take them.
  qelcore::UString Home(const std::string& relative) const { return ToUString(home() / relative); }
  std::vector<qelcore::UString> Home(const std::vector<std::string>& relatives) const {
    std::vector<qelcore::UString> paths;
    for (const std::string& relative : relatives) paths.push_back(Home(relative));
    return paths;
  }

  // Makes a one-byte file, or a folder for a path ending in "/", with every
  // missing folder above it.
  static void MakeEntry(const std::filesystem::path& path) {
    if (path.filename().empty()) {
      std::filesystem::create_directories(path);
      return;
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path).put('x');
  }

  // `text` with the ASCII letters a to z in capitals, as a name claimed in
  // another case.
  static qelcore::UString UpperCaseASCII(qelcore::UString text) {
    for (char16_t& unit : text) unit = unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit;
    return text;
  }
};

}  // namespace ozr::testing
