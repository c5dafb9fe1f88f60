/*
 * Checks the installer that records each codec as a small marker file, and the process-wide slot
 * through which a host can put its own installer in place of it. The state is on disk and not in
 * the object, so the tests write or read the markers directly and compare them with the
 * installer's answers. Each test works in a temporary home, and the path of the markers depends on
 * the names the fixture sets before a test body runs.
 */
#include <Dropkit/CodecInstaller.h>
#include <Dropkit/MarkerFileCodecInstaller.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/config/Config.h>

#include "FileBytes.h"
#include "TempHome.h"

namespace {

using Dropkit::InstallableCodecID;
using Dropkit::MarkerFileCodecInstaller;

class MarkerFileCodecInstallerTest : public ozr::testing::TempHomeTest {
 protected:
  // These three values become the folders below .config, so they have to be set before any marker
  // path is asked for.
  MarkerFileCodecInstallerTest() {
    qelcore::config::SetCompanyName(u"Velmora");
    qelcore::config::SetClientName(u"Ozrin");
    qelcore::config::SetClientInternalVersion(u"11.0");
  }

  // Spelled out by hand and not taken from the installer, so that a change of the location on disk
  // is noticed.
  std::filesystem::path CodecFolder() const { return home() / ".config/Velmora/Ozrin/11.0/Codecs"; }
};

TEST_F(MarkerFileCodecInstallerTest, MarkerLivesUnderTheConfigurationFolder) {
  const qelcore::UString path = MarkerFileCodecInstaller::MarkerFile(InstallableCodecID::kHEVCVideo).FullPath();
  // The file is named after the number of the codec: 2 gives "2.installed".
  EXPECT_EQ(std::filesystem::path(std::u16string_view(path)), CodecFolder() / "2.installed");
}

TEST_F(MarkerFileCodecInstallerTest, InstalledStateSurvivesAFreshInstaller) {
  {
    MarkerFileCodecInstaller installer;
    EXPECT_FALSE(installer.IsInstalled(InstallableCodecID::kDolbyAudio));
    EXPECT_FALSE(std::filesystem::exists(CodecFolder())) << "asking creates nothing";
    // Installing writes the marker, and the same object has to see it at once, for this codec
    // only.
    EXPECT_TRUE(installer.CheckInstallFiles(InstallableCodecID::kDolbyAudio));
    EXPECT_TRUE(installer.IsInstalled(InstallableCodecID::kDolbyAudio));
    EXPECT_FALSE(installer.IsInstalled(InstallableCodecID::kHEVCVideo));
  }
  EXPECT_EQ(ozr::testing::ReadFileBytes(CodecFolder() / "1.installed"), "codec=1\nname=Dolby audio\n");
  EXPECT_FALSE(std::filesystem::exists(CodecFolder() / "2.installed"));

  // A new installer, as after a restart, reads the state from disk.
  MarkerFileCodecInstaller restarted;
  EXPECT_TRUE(restarted.IsInstalled(InstallableCodecID::kDolbyAudio));
  EXPECT_FALSE(restarted.IsInstalled(InstallableCodecID::kHEVCVideo));
  EXPECT_TRUE(restarted.CheckInstallFiles(InstallableCodecID::kHEVCVideo));
  EXPECT_EQ(ozr::testing::ReadFileBytes(CodecFolder() / "2.installed"), "codec=2\nname=HEVC video\n");
  // Nothing but the two markers is left in the folder (no temporary files).
  EXPECT_EQ(ozr::testing::FolderEntries(CodecFolder()), (std::vector<std::string>{"1.installed", "2.installed"}));
}

TEST_F(MarkerFileCodecInstallerTest, MarkerOfAnotherCodecIsRepairedOnInstall) {
  std::filesystem::create_directories(CodecFolder());
  // The file name says codec 1 but the content says codec 2, and the other marker is empty.
  // Neither counts as installed, so a marker has to exist and also hold the right content.
  ozr::testing::WriteFileBytes(CodecFolder() / "1.installed", "codec=2\nname=HEVC video\n");
  ozr::testing::WriteFileBytes(CodecFolder() / "2.installed", "");
  MarkerFileCodecInstaller installer;
  EXPECT_FALSE(installer.IsInstalled(InstallableCodecID::kDolbyAudio));
  EXPECT_FALSE(installer.IsInstalled(InstallableCodecID::kHEVCVideo));
  EXPECT_TRUE(installer.CheckInstallFiles(InstallableCodecID::kDolbyAudio));
  // Installing replaces the wrong content and does not stop at a file that is already there.
  EXPECT_EQ(ozr::testing::ReadFileBytes(CodecFolder() / "1.installed"), "codec=1\nname=Dolby audio\n");
}

TEST_F(MarkerFileCodecInstallerTest, FileErrorsAnswerFalse) {
  // A file stands where the codec folder should be.
  std::filesystem::create_directories(CodecFolder().parent_path());
  ozr::testing::WriteFileBytes(CodecFolder(), "not a folder");
  MarkerFileCodecInstaller installer;
  EXPECT_FALSE(installer.CheckInstallFiles(InstallableCodecID::kDolbyAudio));
  EXPECT_FALSE(installer.IsInstalled(InstallableCodecID::kDolbyAudio));

  // A folder stands where the marker should be.
  std::filesystem::remove(CodecFolder());
  // Makes the codec folder too, now that the file in its place is gone, so only the marker itself
  // is blocked.
  std::filesystem::create_directories(CodecFolder() / "2.installed");
  EXPECT_FALSE(installer.CheckInstallFiles(InstallableCodecID::kHEVCVideo));
  EXPECT_FALSE(installer.IsInstalled(InstallableCodecID::kHEVCVideo));
}

TEST_F(MarkerFileCodecInstallerTest, UnknownCodecIsNeverInstalled) {
  MarkerFileCodecInstaller installer;
  // A number outside the two codecs used here. It has to be turned down before anything is
  // written, so not even the folder appears.
  const auto unknown = static_cast<InstallableCodecID>(3);
  EXPECT_FALSE(installer.CheckInstallFiles(unknown));
  EXPECT_FALSE(installer.IsInstalled(unknown));
  EXPECT_FALSE(std::filesystem::exists(CodecFolder()));
}

// Answers from a fixed set and records what it was asked.
class FixedCodecInstaller final : public Dropkit::CodecInstaller {
 public:
  bool IsInstalled(InstallableCodecID codec) override {
    asked.push_back(codec);
    // The answer is fixed and does not change after CheckInstallFiles, which tells it apart from
    // the marker installer.
    return codec == InstallableCodecID::kHEVCVideo;
  }
  bool CheckInstallFiles(InstallableCodecID codec) override {
    installed.push_back(codec);
    return true;
  }
  std::vector<InstallableCodecID> asked;
  std::vector<InstallableCodecID> installed;
};

TEST_F(MarkerFileCodecInstallerTest, HostInstallerReplacesTheDefaultUntilReset) {
  // With no host installer set, the slot hands out the marker file installer.
  EXPECT_NE(std::dynamic_pointer_cast<MarkerFileCodecInstaller>(Dropkit::GetCodecInstaller()), nullptr);
  EXPECT_FALSE(Dropkit::CodecInstalled(InstallableCodecID::kHEVCVideo));

  const auto host = std::make_shared<FixedCodecInstaller>();
  Dropkit::SetCodecInstaller(host);
  EXPECT_EQ(Dropkit::GetCodecInstaller(), host);
  EXPECT_TRUE(Dropkit::CodecInstalled(InstallableCodecID::kHEVCVideo));
  EXPECT_FALSE(Dropkit::CodecInstalled(InstallableCodecID::kDolbyAudio));
  EXPECT_TRUE(Dropkit::CheckInstallCodecFiles(InstallableCodecID::kDolbyAudio));
  // Two questions in the order asked. The install request is not among them, so it went straight
  // to CheckInstallFiles.
  EXPECT_EQ(host->asked, (std::vector{InstallableCodecID::kHEVCVideo, InstallableCodecID::kDolbyAudio}));
  EXPECT_EQ(host->installed, std::vector{InstallableCodecID::kDolbyAudio});
  // The install went to the host alone, and the default wrote no marker.
  EXPECT_FALSE(std::filesystem::exists(CodecFolder()));

  // Null brings the default back, which also keeps the host's installer from leaking into later
  // tests of the process.
  Dropkit::SetCodecInstaller(nullptr);
  // One owner is left, the local pointer, so the slot must not keep a copy.
  EXPECT_EQ(host.use_count(), 1) << "the slot let go of the host's installer";
  EXPECT_TRUE(Dropkit::CheckInstallCodecFiles(InstallableCodecID::kDolbyAudio));
  EXPECT_TRUE(std::filesystem::exists(CodecFolder() / "1.installed"));
}

}  // namespace
