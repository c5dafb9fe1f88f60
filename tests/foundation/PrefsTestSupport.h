#pragma once

#include <filesystem>
#include <string>

#include <TempHome.h>
#include <TraceCapture.h>
#include <KTZ/ApplicationType.h>
#include <ozr/foundation/OZRLifecycle.h>
#include <qelcore/proplist/PropList.h>

namespace ozr::testing {

// A fresh HOME with the application's identity handed to the core layer, as a
// host does before it starts the library. The library keeps its state for the
// whole process, so at the end of each test the fixture shuts it down as a
// host's last Terminate does and puts back what tests change for the process:
// the next test finds the library not started, the built-in back end and the
// application type it found. Fixtures built on this one call both of its
// SetUp and TearDown.
class FoundationHomeTest : public TempHomeTest {
 protected:
  void SetUp() override;
  // A pair of Initialize and Terminate: when the test left no start-up
  // pending, that Terminate is the library's last, so a store the test made
  // through GetInstance alone is saved into the test's HOME and destroyed, and
  // the preferences folder found under that HOME is forgotten. The back end is
  // a fresh built-in one before and after (the start-up hands the back end the
  // store's cache placement), and the application type is put back.
  void TearDown() override;

  // Documents/Velmora/Ozrin/11.0 under HOME.
  std::filesystem::path SystemPrefsPath() const { return home() / "Documents" / "Velmora" / "Ozrin" / "11.0"; }
  std::filesystem::path PrefsFilePath() const { return SystemPrefsPath() / "OZRPrefs.xml"; }
  std::filesystem::path AccountsFilePath() const { return SystemPrefsPath() / "OZRVQprefs"; }

 private:
  KTZ::ApplicationType applicationType_ = KTZ::ApplicationType::kStandaloneEncoder;
};

// The XML form of `list`, as the core layer writes it.
std::string PropListBytes(const qelcore::proplist::PropList& list);
// Writes `list` to `path` (its folder is created).
void WritePropListFile(const std::filesystem::path& path, const qelcore::proplist::PropList& list);
// Reads the property list in the file at `path`; fails the test when it cannot.
qelcore::proplist::PropList ReadPropListFile(const std::filesystem::path& path);
// A property list holding only the group "OZR" filled by `fill`.
template <class Fill>
qelcore::proplist::PropList PrefsWithGroup(Fill fill) {
  qelcore::proplist::PropList prefs;
  fill(*prefs.AddPropList("OZR"));
  return prefs;
}
// An accounts list naming `user` as the current user.
qelcore::proplist::PropList AccountsFor(const qelcore::UString& user);
// Starts and stops the library, expecting "WarnOnRemove" at its default
// (true): for tests that stored false, then cleared the preferences.
void ExpectTheNextStartHasTheDefaults();

}  // namespace ozr::testing
