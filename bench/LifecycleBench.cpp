// Start-up to shut-down of the library with a large preferences file, beside
// its floor: reading and writing the same file with the core layer alone.
//
// The file holds every key of the application group plus 5,000 keys of a
// host. Each session changes one value, so that shut-down writes the file, as
// the floor does.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

#include "FloorRatioReporter.h"

namespace {

using namespace OZR::foundation;
using qelcore::filesupport::File;
using qelcore::proplist::PropList;
namespace utils = qelcore::proplist::utils;

constexpr int kHostKeys = 5000;

void FillRect(PropList& group, const std::string& key) {
  PropList* rect = group.AddPropList(key);
  rect->SetInt(kLeft, 100);
  rect->SetInt(kTop, 100);
  rect->SetInt(kRight, 909);
  rect->SetInt(kBottom, 735);
}

// The application group with every key the library names and kHostKeys more.
PropList MakePreferences() {
  PropList prefs;
  PropList& group = *prefs.AddPropList(kApplicationGroupKey);
  for (const std::string* key :
       {&kWarnOnRemove, &kAppendPresetNameToFilename, &kIncrementOutputFilePath, &kRemoveOnExit, &kUseOutputFilePath,
        &kCacheSideBySideKey, &kStartWhenIdle, &kIncludeSourceXMP, &kPrefKeyPlayChimeOnDoneEncode,
        &kPrefAutomateWatchFolderJob, &kPrefDisplayElapsedQueueTime, &kWatchFolderWait, &kIncludeCaptionsOnImport})
    group.SetBool(*key, true);
  group.SetDouble(kIdleTime, 5.0);
  group.SetDouble(kWatchFolderWaitTime, 3.0);
  group.SetUInt(kXMPExportOptions, 10u);
  for (const std::string* key :
       {&kTopLevelThinningTemplateFilePath, &kPantryThinningTemplateFilePath, &kOutputFilePath, &kDefaultPresetFolder,
        &kDefaultWatchFolderPath, &kBatchSaveLocation, &kOuputFolderSaveLocation, &kWatchFolderInfoSaveLocation,
        &kScratchDiskLocation, &kSLastSelectedPresetName, &kSOutputFileName})
    group.SetString(*key, u"/home/user/Movies/Project files/renders");
  for (const std::string* key : {&kWindowPos, &kSettingsWindowPos, &kMetadataWindowPos}) FillRect(group, *key);
  group.AddPropList(kMainWindowState)->SetInt("PanelLayout", 3);
  for (int i = 0; i < kHostKeys; ++i) {
    const std::string key = "HostSetting" + std::to_string(i);
    switch (i % 4) {
      case 0:
        group.SetBool(key, i % 8 == 0);
        break;
      case 1:
        group.SetInt(key, -i);
        break;
      case 2:
        group.SetDouble(key, i / 7.0);
        break;
      default:
        group.SetString(key, u"watch folder " + qelcore::utility::AsciiToUTF16(std::to_string(i)));
    }
  }
  return prefs;
}

// A temporary HOME holding the preferences file, made once for the run.
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture fixture;
    return fixture;
  }
  ~Fixture() { std::filesystem::remove_all(home_); }

  const File& PrefsFile() const { return prefsFile_; }

 private:
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ozr-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    home_ = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME"}) ::unsetenv(name);
    ::setenv("HOME", home_.c_str(), 1);
    InitQELCore();
    prefsFile_ = CPreferences::GetPrefsFile(UString());
    utils::SavePropList(prefsFile_, MakePreferences());
  }

  std::filesystem::path home_;
  File prefsFile_;
};

void FlipWarnOnRemove(PropList& group) {
  bool warn = false;
  group.GetBool(kWarnOnRemove, warn);
  group.SetBool(kWarnOnRemove, !warn);
}

void BM_InitializeTerminate(benchmark::State& state) {
  Fixture::Get();
  for (auto _ : state) {
    Initialize();
    FlipWarnOnRemove(*CPreferences::GetInstance().mAppPrefs);
    Terminate();
  }
}
BENCHMARK(BM_InitializeTerminate)->Unit(benchmark::kMillisecond);

// Floor: the same file read and written by the core layer alone.
void BM_Floor_LoadAndSavePropList(benchmark::State& state) {
  const File& file = Fixture::Get().PrefsFile();
  for (auto _ : state) {
    PropList prefs;
    utils::LoadPropList(file.FullPath(), prefs, 0);
    FlipWarnOnRemove(*prefs.FindPropList(kApplicationGroupKey));
    utils::SavePropList(file, prefs);
  }
}
BENCHMARK(BM_Floor_LoadAndSavePropList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ozr::bench::FloorRatioReporter reporter(
      std::vector<ozr::bench::FloorRatioReporter::Pair>{{"BM_InitializeTerminate", "BM_Floor_LoadAndSavePropList"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
