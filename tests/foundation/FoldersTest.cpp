/*
 * Checks where the template and preset folders are placed under the system preferences folder,
 * that asking for them creates them, and what happens when they cannot be created. Failure is
 * provoked by writing an ordinary file at the folder's path.
 */
#include <ozr/foundation/OZRAppUtils.h>
#include <ozr/foundation/OZRPreferences.h>

#include <filesystem>

#include <FileBytes.h>
#include <KTZ/ApplicationType.h>
#include <gtest/gtest.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/utility/Unicode.h>

#include "PrefsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace OZR::foundation;

class FoldersTest : public ozr::testing::FoundationHomeTest {};

fs::path ToPath(const UString& path) { return fs::path(qelcore::utility::UTF16ToUTF8(path).c_str()); }

TEST_F(FoldersTest, TemplateFoldersAreMadeInTheSystemPreferencesFolder) {
  for (const bool exportTemplates : {true, false}) {
    SCOPED_TRACE(exportTemplates);
    // The flag picks the folder: true gives "Export Templates", false gives "Preservation Rules".
    const fs::path expected = SystemPrefsPath() / (exportTemplates ? "Export Templates" : "Preservation Rules");
    EXPECT_EQ(ToPath(AppUtils::GetXMPTemplateFolderDir(exportTemplates).FullPath()), expected);
    EXPECT_TRUE(fs::is_directory(expected));
  }
}

TEST_F(FoldersTest, ATemplateFolderThatCannotBeMadeThrows) {
  fs::create_directories(SystemPrefsPath());
  ozr::testing::WriteFileBytes(SystemPrefsPath() / "Export Templates", "in the way");
  EXPECT_THROW(AppUtils::GetXMPTemplateFolderDir(true), qelcore::filesupport::dir_exception);
}

TEST_F(FoldersTest, WithoutACurrentUserTheCommonPresetsFolderIsMade) {
  EXPECT_EQ(ToPath(AppUtils::GetUserPresetDir(false).FullPath()), SystemPrefsPath() / "Presets");
  EXPECT_TRUE(fs::is_directory(SystemPrefsPath() / "Presets"));
}

TEST_F(FoldersTest, ACommonPresetsFolderThatCannotBeMadeThrowsOnlyForApplicationType8) {
  fs::create_directories(SystemPrefsPath());
  ozr::testing::WriteFileBytes(SystemPrefsPath() / "Presets", "in the way");
  // Under the application type in force here the failure is silent: the path comes back although a
  // file occupies it, so a caller cannot take the result as proof that the folder exists.
  EXPECT_EQ(ToPath(AppUtils::GetUserPresetDir(true).FullPath()), SystemPrefsPath() / "Presets");
  KTZ::SetApplicationType(KTZ::ApplicationType::kSuiteHostedEncoder);
  EXPECT_THROW(AppUtils::GetUserPresetDir(true), qelcore::filesupport::dir_exception);
  // EXPECT_THROW carries on after a failed check, so the type is put back either way and does not
  // stay changed for later tests.
  KTZ::SetApplicationType(KTZ::ApplicationType::kStandaloneEncoder);
}

}  // namespace
