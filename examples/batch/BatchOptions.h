#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ozrin {

// The command line of ozrin-batch:
//   ozrin-batch [--preset NAME] [--output-folder DIR] [--append-preset-name] SOURCE...
//   ozrin-batch --help | --version | --list-presets
// Options may also be written "--preset=NAME" and "--output-folder=DIR"; "--"
// ends the options, so that a source may begin with "-". No source at all asks
// for the built-in sample run.
struct BatchOptions {
  enum class Action { kEncode, kHelp, kVersion, kListPresets };

  Action action = Action::kEncode;
  std::string presetName;    // empty for the default preset
  std::string outputFolder;  // empty for the folder the preferences choose
  bool appendPresetName = false;
  std::vector<std::string> sources;
};

// The options of `arguments` (the program's arguments after its name); nothing,
// with `error` saying why, when the command line is not one of the forms above.
std::optional<BatchOptions> ParseBatchOptions(std::span<const char* const> arguments, std::string& error);

// The text of --help.
std::string BatchUsage();

}  // namespace ozrin
