// ozrin-batch: the demo host. Encodes a batch of sources through the library's
// road of an encoding job, under the batch progress dialog, and prints what
// became of each job, a summary and where the logs are. See BatchUsage().

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

extern "C" {
#include <libavutil/log.h>
}

#include <Dropkit/CodecInstaller.h>
#include <ozr/foundation/OZRAppUtils.h>
#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRLogFile.h>
#include <ozr/foundation/OZRPreferences.h>
#include <ozr/foundation/OZRStringUtils.h>
#include <qelcore/Error.h>
#include <qelcore/filesupport/Dir.h>

#include "../host/HostText.h"
#include "BatchOptions.h"
#include "BuiltInPresets.h"
#include "DialogDisplay.h"
#include "EncodingBatch.h"
#include "EscapedName.h"
#include "LinkedCodecInstaller.h"
#include "SampleSources.h"
#include "SignalWatcher.h"
#include "SizeText.h"

namespace {

namespace foundation = OZR::foundation;
using ozrin::JobReport;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

// The signal that cancelled the batch, 0 when none did; the exit status is
// then 128 plus its number, as for a program that it ended.
std::atomic<int> cancellingSignal{0};

int UsageError(const std::string& message) {
  std::cerr << "ozrin-batch: " << message << "\nTry 'ozrin-batch --help'.\n";
  return kExitUsage;
}

void ListPresets() {
  for (const ozrin::BuiltInPreset& preset : ozrin::BuiltInPresets()) {
    std::cout << std::left << std::setw(16) << preset.name << "  ." << std::setw(4) << ozrin::Utf8(preset.extension)
              << "  " << ozrin::PresetSummary(preset) << (&preset == &ozrin::DefaultPreset() ? " (default)" : "")
              << "\n";
  }
}

// One line per job: results on standard output (with the job's notices:
// streams left out, a damaged source), failures and cancels on standard
// error. Names, and the reasons that hold them, are escaped.
void PrintJobLine(const JobReport& job) {
  std::ostringstream line;
  line << "[" << job.number << "/" << job.count << "] " << ozrin::EscapedName(job.source);
  switch (job.outcome) {
    case JobReport::Outcome::kEncoded:
      line << " -> " << ozrin::EscapedName(job.output) << ": encoded, " << ozrin::SizeText(job.bytes) << " in "
           << ozrin::DurationText(job.seconds);
      // Its notices: the streams left out, then the damage of the source.
      for (const auto& stream : job.streamsLeftOut)
        line << "; left out the " << ozrin::EscapedName(stream.stream) << ": " << stream.reason;
      if (!job.damage.empty()) line << "; " << job.damage;
      std::cout << line.str() << std::endl;
      return;
    case JobReport::Outcome::kFailed:
      line << ": " << ozrin::EscapedName(job.error);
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

// Every job that failed, named on standard error after the summary.
void PrintFailures(const ozrin::BatchOutcome& outcome) {
  for (const JobReport& job : outcome.jobs)
    if (job.outcome == JobReport::Outcome::kFailed)
      std::cerr << "ozrin-batch: not encoded: " << ozrin::EscapedName(job.source) << ": "
                << ozrin::EscapedName(job.error) << "\n";
  std::cerr << std::flush;
}

// The presenter for the display that `asked` chooses; null for none. An
// automatic choice that cannot be had falls back to the next one; an explicit
// one throws.
std::shared_ptr<qelui::ui::Presenter> ChoosePresenter(ozrin::BatchOptions::Ui asked) {
  ozrin::DisplayFacts facts = ozrin::CurrentDisplayFacts();
  for (;;) {
    const ozrin::DialogDisplay display = ozrin::ChooseDialogDisplay(asked, facts);
    try {
      return ozrin::MakePresenter(display);
    } catch (const std::exception&) {
      if (asked != ozrin::BatchOptions::Ui::kAuto || display != ozrin::DialogDisplay::kDesktop) throw;
      facts.displayNamed = false;  // no window after all: the terminal, or none
    }
  }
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
  std::shared_ptr<qelui::ui::Presenter> presenter;
  try {
    presenter = ChoosePresenter(options.ui);
  } catch (const std::exception& error) {
    std::cerr << "ozrin-batch: cannot show the progress dialog: " << error.what() << std::endl;
    return kExitFailed;
  }
  const bool dialogShown = presenter != nullptr;
  qelui::ui::SetDefaultPresenter(presenter);

  ozrin::BatchRequest request;
  request.preset = preset;
  if (options.sources.empty()) {
    for (const auto& sample : ozrin::MakeSampleSources()) request.sources.push_back(sample.string());
    std::cout << "No sources given: encoding " << request.sources.size() << " samples made in "
              << ozrin::EscapedName(std::filesystem::path(request.sources.front()).parent_path().string()) << "\n";
  }
  for (const std::string& source : options.sources)
    request.sources.push_back(std::filesystem::absolute(source).lexically_normal().string());
  if (!options.outputFolder.empty()) {
    request.outputFolder = std::filesystem::absolute(options.outputFolder).lexically_normal().string();
    try {
      qelcore::filesupport::Dir(ozrin::PathText(request.outputFolder)).Create();
    } catch (const qelcore::Error& error) {
      std::cerr << "ozrin-batch: cannot use the output folder: " << ozrin::EscapedName(error.what()) << std::endl;
      return kExitFailed;
    }
  }
  request.jobs = options.jobs;
  if (!dialogShown) {
    request.onJobEnd = PrintJobLine;
    // Without a dialog, a line of progress every few seconds on standard
    // error, so a log of the run shows it advancing.
    request.onProgressLine = [](const std::string& line) { std::cerr << "ozrin-batch: " << line << std::endl; };
  }

  const AppendPresetNameForThisRun appendPresetName(options.appendPresetName);
  const auto started = std::chrono::steady_clock::now();
  const ozrin::BatchOutcome outcome = ozrin::RunEncodingBatch(std::move(request));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  qelui::ui::SetDefaultPresenter(nullptr);
  presenter.reset();
  if (dialogShown)
    for (const JobReport& job : outcome.jobs) PrintJobLine(job);
  PrintSummary(outcome, seconds);
  PrintFailures(outcome);

  if (outcome.cancelled) {
    const int signal = cancellingSignal.load();
    return signal ? 128 + signal : kExitCancelled;
  }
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
      std::cout << ozrin::VersionText("ozrin-batch");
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
  // cancels the batch like the dialog's Cancel button, and the program then
  // exits as one that the signal ended would (128 + its number); before the
  // library has a main loop there is nothing to wind down.
  const ozrin::SignalWatcher signals([](int signal) {
    int none = 0;
    cancellingSignal.compare_exchange_strong(none, signal);
    if (!ozrin::CancelRunningBatch()) std::_Exit(128 + signal);
  });
  // The media libraries' own messages would mix with the program's; every
  // failure reaches the user through the job's message.
  av_log_set_level(AV_LOG_QUIET);
  Dropkit::SetCodecInstaller(std::make_shared<ozrin::LinkedCodecInstaller>());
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
