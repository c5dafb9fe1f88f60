// ozrin-batch: the demo host. Encodes a batch of sources through the library's
// road of an encoding job, under the batch progress dialog, and prints what
// became of each job, a summary and where the logs are. See BatchUsage().

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

#include <ozr/foundation/OZRAppUtils.h>
#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRLogFile.h>
#include <ozr/foundation/OZRPreferences.h>
#include <ozr/foundation/OZRStringUtils.h>
#include <qelcore/Error.h>
#include <qelcore/filesupport/Dir.h>
#include <qelui/ui/TerminalPresenter.h>

#include "../host/HostText.h"
#include "BatchOptions.h"
#include "BuiltInPresets.h"
#include "EncodingBatch.h"
#include "SampleSources.h"
#include "posix/Terminal.h"

namespace {

namespace foundation = OZR::foundation;
using ozrin::JobReport;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

int UsageError(const std::string& message) {
  std::cerr << "ozrin-batch: " << message << "\nTry 'ozrin-batch --help'.\n";
  return kExitUsage;
}

void ListPresets() {
  for (const ozrin::BuiltInPreset& preset : ozrin::BuiltInPresets()) {
    std::cout << std::left << std::setw(16) << preset.name << "  " << ozrin::FourCharCodeText(preset.fileType)
              << "  audio " << ozrin::FourCharCodeText(preset.audioFormat) << " " << preset.audioChannels << " ch  ."
              << std::setw(4) << ozrin::Utf8(preset.extension) << "  " << preset.summary
              << (&preset == &ozrin::DefaultPreset() ? " (default)" : "") << "\n";
  }
}

// One line per job: results on standard output, failures and cancels on
// standard error.
void PrintJobLine(const JobReport& job) {
  std::ostringstream line;
  line << "[" << job.number << "/" << job.count << "] " << job.source;
  switch (job.outcome) {
    case JobReport::Outcome::kEncoded:
      line << " -> " << job.output << ": encoded, " << job.bytes << " bytes in " << ozrin::DurationText(job.seconds);
      for (const std::string& codec : job.installedCodecs) line << "; installed the " << codec << " codec";
      std::cout << line.str() << std::endl;
      return;
    case JobReport::Outcome::kFailed:
      line << ": " << job.error;
      break;
    case JobReport::Outcome::kCancelled:
      line << ": cancelled; no output was kept";
      break;
  }
  std::cerr << "ozrin-batch: " << line.str() << std::endl;
}

std::string CountOf(unsigned count, const char16_t* singular, const char16_t* plural) {
  return ozrin::Utf8(foundation::AppUtils::StringUtils::GetStringForN(count, singular, plural, true));
}

void PrintSummary(const ozrin::BatchOutcome& outcome, double seconds) {
  unsigned encoded = 0, failed = 0;
  std::vector<foundation::UString> presetsUsed;
  for (const JobReport& job : outcome.jobs) {
    if (job.outcome == JobReport::Outcome::kEncoded) {
      ++encoded;
      presetsUsed.push_back(ozrin::Utf16(job.presetName));
    }
    if (job.outcome == JobReport::Outcome::kFailed) ++failed;
  }
  const std::string presets = ozrin::Utf8(foundation::AppUtils::StringUtils::GetSummaryString(presetsUsed));
  std::cout << (outcome.cancelled ? "Cancelled: " : "Done: ") << CountOf(encoded, u"@0 file", u"@0 files")
            << " encoded, " << failed << " failed, of " << CountOf(outcome.jobCount, u"@0 job", u"@0 jobs") << "\n"
            << "Presets used: " << (presets.empty() ? "none" : presets) << "\n"
            << "Elapsed:      " << ozrin::DurationText(seconds) << "\n";
  foundation::LogFile* log = foundation::LogFile::GetInstance();
  std::cout << "Encoding log: " << ozrin::Utf8(log->GetLogFilePath()) << "\n"
            << "Error log:    " << ozrin::Utf8(log->GetErrorLogFilePath()) << std::endl;
}

// The "AppendPresetNameToFilename" preference switched on for one run and
// put back afterwards, so that the run leaves the user's choice as it was.
class AppendPresetNameForThisRun {
 public:
  explicit AppendPresetNameForThisRun(bool wanted) : prefs_(foundation::CPreferences::GetInstance().mAppPrefs) {
    if (!wanted || !prefs_) return;
    hadValue_ = prefs_->GetBool(foundation::kAppendPresetNameToFilename, previous_);
    prefs_->SetBool(foundation::kAppendPresetNameToFilename, true);
    changed_ = true;
  }
  ~AppendPresetNameForThisRun() {
    if (!changed_) return;
    if (hadValue_)
      prefs_->SetBool(foundation::kAppendPresetNameToFilename, previous_);
    else
      prefs_->Remove(foundation::kAppendPresetNameToFilename);
  }
  AppendPresetNameForThisRun(const AppendPresetNameForThisRun&) = delete;
  AppendPresetNameForThisRun& operator=(const AppendPresetNameForThisRun&) = delete;

 private:
  qelcore::proplist::PropList* const prefs_;
  bool changed_ = false;
  bool hadValue_ = false;
  bool previous_ = false;
};

int RunBatch(const ozrin::BatchOptions& options, const ozrin::BuiltInPreset& preset) {
  const bool onTerminal = ozrin::StandardStreamsAreTerminal();
  if (onTerminal)
    qelui::ui::SetDefaultPresenter(std::make_shared<qelui::ui::TerminalPresenter>(STDIN_FILENO, STDOUT_FILENO));

  ozrin::BatchRequest request;
  request.preset = preset;
  if (options.sources.empty()) {
    for (const auto& sample : ozrin::MakeSampleSources()) request.sources.push_back(sample.string());
    std::cout << "No sources given: encoding " << request.sources.size() << " samples made in "
              << std::filesystem::path(request.sources.front()).parent_path().string() << "\n";
  }
  for (const std::string& source : options.sources)
    request.sources.push_back(std::filesystem::absolute(source).lexically_normal().string());
  if (!options.outputFolder.empty()) {
    request.outputFolder = std::filesystem::absolute(options.outputFolder).lexically_normal().string();
    try {
      qelcore::filesupport::Dir(ozrin::Utf16(request.outputFolder)).Create();
    } catch (const qelcore::Error& error) {
      std::cerr << "ozrin-batch: cannot use the output folder: " << error.what() << std::endl;
      return kExitFailed;
    }
  }
  if (!onTerminal) request.onJobEnd = PrintJobLine;

  const AppendPresetNameForThisRun appendPresetName(options.appendPresetName);
  const auto started = std::chrono::steady_clock::now();
  const ozrin::BatchOutcome outcome = ozrin::RunEncodingBatch(std::move(request));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (onTerminal) {
    qelui::ui::SetDefaultPresenter(nullptr);
    for (const JobReport& job : outcome.jobs) PrintJobLine(job);
  }
  PrintSummary(outcome, seconds);

  if (outcome.cancelled) return kExitCancelled;
  for (const JobReport& job : outcome.jobs)
    if (job.outcome != JobReport::Outcome::kEncoded) return kExitFailed;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = ozrin::ParseBatchOptions({argv + 1, static_cast<std::size_t>(argc - 1)}, error);
  if (!options) return UsageError(error);
  switch (options->action) {
    case ozrin::BatchOptions::Action::kHelp:
      std::cout << ozrin::BatchUsage();
      return 0;
    case ozrin::BatchOptions::Action::kVersion:
      std::cout << "ozrin-batch " << foundation::MajorVersion() << "." << foundation::MinorVersion() << " ("
                << ozrin::Utf8(foundation::kOZRApplicationName) << " "
                << ozrin::Utf8(foundation::kOZRApplicationVersion) << ")\n";
      return 0;
    case ozrin::BatchOptions::Action::kListPresets:
      ListPresets();
      return 0;
    case ozrin::BatchOptions::Action::kEncode:
      break;
  }
  const ozrin::BuiltInPreset* preset =
      options->presetName.empty() ? &ozrin::DefaultPreset() : ozrin::FindBuiltInPreset(options->presetName);
  if (!preset) return UsageError("unknown preset \"" + options->presetName + "\" (see --list-presets)");

  // Before the library starts any thread: an interrupt or terminate signal
  // cancels the batch like the dialog's Cancel button; before the library has
  // a main loop there is nothing to wind down.
  const ozrin::SignalWatcher signals([] {
    if (!ozrin::CancelRunningBatch()) std::_Exit(kExitCancelled);
  });
  foundation::InitQELCore();
  foundation::Initialize();
  int status = kExitFailed;
  try {
    status = RunBatch(*options, *preset);
  } catch (const std::exception& exception) {
    std::cerr << "ozrin-batch: " << exception.what() << std::endl;
  }
  foundation::LogFile::Terminate();
  foundation::Terminate();
  return status;
}
