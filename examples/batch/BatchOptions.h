#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ozrin {

// The command line of ozrin-batch:
//   ozrin-batch [--preset NAME] [--output-folder DIR] [--append-preset-name]
//               [--ui=auto|desktop|terminal|none] [--jobs N] SOURCE...
//   ozrin-batch --help | --version | --list-presets
// Options may also be written "--preset=NAME", "--output-folder=DIR" and
// "--jobs=N"; "--"
// ends the options, so that a source may begin with "-". No source at all asks
// for the built-in sample run. --help and --version are the request wherever
// they stand (before "--"), whatever else the line holds. An empty source and
// "-" (standard input, which is not read) are wrong command lines.
struct BatchOptions {
  static constexpr unsigned kMaxJobs = 64;

  enum class Action { kEncode, kHelp, kVersion, kListPresets };
  // Where the progress dialog shows (see ChooseDialogDisplay).
  enum class Ui { kAuto, kDesktop, kTerminal, kNone };

  Action action = Action::kEncode;
  std::string presetName;    // empty for the default preset
  std::string outputFolder;  // empty for the folder the preferences choose
  bool appendPresetName = false;
  Ui ui = Ui::kAuto;
  unsigned jobs = 0;  // jobs at once, 1 to kMaxJobs; 0 for the default
  std::vector<std::string> sources;
};

// The options of `arguments` (the program's arguments after its name); nothing,
// with `error` saying what is wrong (the first fault), when the command line is
// not one of the forms above.
std::optional<BatchOptions> ParseBatchOptions(std::span<const char* const> arguments, std::string& error);

// The text of --help.
std::string BatchUsage();

}  // namespace ozrin
