/*
 * Checks where the preference and documents folders are placed, depending on environment
 * variables, the user-dirs.dirs file and the configured company, client and version. The tests run
 * in a temporary home folder, and the tables call Reset before each row because their rows share
 * one fixture. The configured names outlast a test, so those that need them set them first. The
 * table tests also look at the home folder after the call, since asking for a path must not create
 * anything.
 */
#include <qelcore/config/Config.h>
#include <qelcore/filesupport/Dir.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "FileTestSupport.h"
#include "TempHome.h"

namespace qelcore::filesupport {
namespace {

namespace fs = std::filesystem;
using ozr::testing::FolderEntries;
using testing::PathText;

class FolderPlacementTest : public ozr::testing::TempHomeTest {
 protected:
  // Clears what an earlier case of a table left in HOME and the environment.
  void Reset() {
    for (const auto& entry : fs::directory_iterator(home())) fs::remove_all(entry.path());
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DOCUMENTS_DIR");
  }
  // Without a value the variable is left alone, so a row gets an unset variable only because Reset
  // ran before. An empty string does set it, which is a case of its own.
  static void SetVariable(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
  }
  // Makes the folder first, because a row may name a config folder that does not exist yet.
  void WriteUserDirs(const fs::path& configFolder, const std::string& text) {
    fs::create_directories(configFolder);
    ozr::testing::WriteFileBytes(configFolder / "user-dirs.dirs", text);
  }
};

TEST_F(FolderPlacementTest, PrefDirFollowsConfigHomeAndIdentity) {
  config::SetCompanyName(u"Velmora");
  config::SetClientName(u"Ozrin");
  config::SetClientInternalVersion(u"11.0");
  struct Case {
    const char* name;
    std::optional<std::string> configHome;  // relative to HOME when it does not start with "/"
    fs::path expected;                      // relative to HOME
  } const cases[] = {
      {"config home unset", std::nullopt, ".config/Velmora/Ozrin/11.0"},
      {"config home set", "/cfg", "cfg/Velmora/Ozrin/11.0"},
      {"config home with trailing separator", "/cfg/", "cfg/Velmora/Ozrin/11.0"},
      {"relative config home is ignored", "cfg", ".config/Velmora/Ozrin/11.0"},
      {"empty config home is ignored", "", ".config/Velmora/Ozrin/11.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    std::optional<std::string> configHome = c.configHome;
    // Absolute values in the table are meant below the temporary home, so /cfg becomes cfg inside
    // it. The relative and the empty value are passed on unchanged, as they must reach PrefDir
    // that way to be ignored.
    if (configHome && configHome->starts_with('/')) configHome = home().string() + *configHome;
    SetVariable("XDG_CONFIG_HOME", configHome);
    const Dir prefs = Dir::PrefDir();
    EXPECT_EQ(prefs.FullPath(), PathText(home() / c.expected));
    EXPECT_FALSE(prefs.Exists());
    EXPECT_TRUE(FolderEntries(home()).empty()) << "PrefDir created something";
  }
}

// A home or config folder whose name is not UTF-8 is the folder of that name,
// not one with U+FFFD in its place.
TEST_F(FolderPlacementTest, FoldersFromTheEnvironmentKeepNamesThatAreNotUtf8) {
  config::SetCompanyName(u"Velmora");
  config::SetClientName(u"Ozrin");
  config::SetClientInternalVersion(u"11.0");
  // A single 0xE9 at the end of a name is not valid UTF-8, but Linux takes file names as bytes, so
  // such a folder can exist.
  const fs::path configHome = home() / "caf\xE9";
  ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  Dir::PrefDir().Create();
  // Looks for the folder by its raw bytes, which shows that the path survived the way into the
  // path text and back to the disk.
  EXPECT_TRUE(fs::is_directory(configHome / "Velmora/Ozrin/11.0"));
  ::unsetenv("XDG_CONFIG_HOME");
  // The byte 0xFF occurs nowhere in valid UTF-8.
  const fs::path userHome = home() / "h\xFF";
  fs::create_directory(userHome);
  ::setenv("HOME", userHome.c_str(), 1);
  EXPECT_EQ(Dir::UserDocsDir().FullPath(), PathText(userHome / "Documents"));
}

TEST_F(FolderPlacementTest, PrefDirLeavesOutIdentityPartsNotSet) {
  // Set to empty explicitly, since another test of this process may have left its names behind.
  config::SetCompanyName(u"");
  config::SetClientName(u"");
  config::SetClientInternalVersion(u"");
  EXPECT_EQ(Dir::PrefDir().FullPath(), PathText(home() / ".config"));
  config::SetCompanyName(u"Velmora");
  config::SetClientInternalVersion(u"11.0");
  // The client name is still empty and is left out together with its separator, so the version
  // follows the company directly.
  EXPECT_EQ(Dir::PrefDir().FullPath(), PathText(home() / ".config/Velmora/11.0"));
}

TEST_F(FolderPlacementTest, UserDocsDirFromEnvironmentUserDirsOrDefault) {
  const std::string h = home().string();
  // The variable comes first, then the entry in user-dirs.dirs, then Documents in the home folder.
  // An entry counts only if its value is quoted on both sides and starts with / or with $HOME
  // followed by a separator; $HOMEX/y does not. The last valid entry wins, so Valid followed by
  // Relative gives Valid and not the default.
  struct Case {
    const char* name;
    std::optional<std::string> documentsVariable;
    std::optional<std::string> configHome;
    std::optional<std::string> userDirsText;  // written into the config folder in use
    std::string expected;
  } const cases[] = {
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, h + "/Documents"},
      {"variable set", h + "/Papers/", std::nullopt, std::nullopt, h + "/Papers"},
      {"relative variable is ignored", "Papers", std::nullopt, std::nullopt, h + "/Documents"},
      {"variable wins over user-dirs", h + "/Env", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/File\"\n", h + "/Env"},
      {"user-dirs relative to HOME", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", h + "/Papers"},
      {"user-dirs in XDG_CONFIG_HOME", std::nullopt, h + "/cfg", "XDG_DOCUMENTS_DIR=\"$HOME/InCfg\"\n", h + "/InCfg"},
      {"user-dirs absolute value", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
      {"user-dirs HOME itself", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", h},
      {"blanks, comments and other entries", std::nullopt, std::nullopt,
       "# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_DOCUMENTS_DIR = "
       "\"$HOME/Spaced\"\r\n",
       h + "/Spaced"},
      {"last entry wins", std::nullopt, std::nullopt,
       "XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"\n", h + "/Second"},
      {"escaped characters", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\$1\"\n",
       h + "/My \"Docs\" $1"},
      {"non-ASCII folder", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente \xC3\xA4\"\n",
       h + "/Dokumente \xC3\xA4"},
      {"invalid entries fall back", std::nullopt, std::nullopt,
       "XDG_DOCUMENTS_DIR=$HOME/Unquoted\nXDG_DOCUMENTS_DIR=\"Relative\"\nXDG_DOCUMENTS_DIR=\"$HOMEX/y\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Unclosed\n",
       h + "/Documents"},
      {"invalid entry after a valid one is ignored", std::nullopt, std::nullopt,
       "XDG_DOCUMENTS_DIR=\"$HOME/Valid\"\nXDG_DOCUMENTS_DIR=\"Relative\"\n", h + "/Valid"},
      {"prefix of another key is not the key", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIRS=\"$HOME/Wrong\"\n",
       h + "/Documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SetVariable("XDG_DOCUMENTS_DIR", c.documentsVariable);
    SetVariable("XDG_CONFIG_HOME", c.configHome);
    // The file has to lie where the lookup searches: in the row's XDG_CONFIG_HOME if it has one,
    // otherwise in .config of the home folder.
    if (c.userDirsText) WriteUserDirs(c.configHome ? fs::path(*c.configHome) : home() / ".config", *c.userDirsText);
    // Taken after the row's own files are written, so a difference can come only from the call
    // itself.
    const auto before = FolderEntries(home());
    EXPECT_EQ(Dir::UserDocsDir().FullPath(), PathText(c.expected));
    EXPECT_EQ(FolderEntries(home()), before) << "UserDocsDir created something";
  }
}

}  // namespace
}  // namespace qelcore::filesupport
