#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <TempHome.h>
#include <ozr/foundation/OZRLifecycle.h>
#include <qelcore/proplist/PropList.h>

namespace ozr::testing {

// A fresh HOME with the application's identity handed to the core layer, as a
// host does before it starts the library.
class FoundationHomeTest : public TempHomeTest {
 protected:
  void SetUp() override { OZR::foundation::InitQELCore(); }

  // Documents/Velmora/Ozrin/11.0 under HOME.
  std::filesystem::path SystemPrefsPath() const { return home() / "Documents" / "Velmora" / "Ozrin" / "11.0"; }
  std::filesystem::path PrefsFilePath() const { return SystemPrefsPath() / "OZRPrefs.xml"; }
  std::filesystem::path AccountsFilePath() const { return SystemPrefsPath() / "OZRVQprefs"; }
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

// Collects the debug trace lines of one category while it lives.
class TraceCapture {
 public:
  explicit TraceCapture(std::string_view category);
  ~TraceCapture();
  std::vector<std::string> Lines();

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace ozr::testing
