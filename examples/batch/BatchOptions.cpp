#include "BatchOptions.h"

#include <string_view>

namespace ozrin {
namespace {

// The value of an option that takes one: "--name=value", or the next argument
// after "--name". False when `argument` is not that option.
bool TakeValue(std::string_view option, std::span<const char* const> arguments, std::size_t& index, std::string& value,
               std::string& error) {
  const std::string_view argument = arguments[index];
  if (argument.starts_with(option) && argument.size() > option.size() && argument[option.size()] == '=') {
    value = argument.substr(option.size() + 1);
  } else if (argument == option) {
    if (index + 1 == arguments.size()) {
      error = std::string(option) + " needs a value";
      return true;
    }
    value = arguments[++index];
  } else {
    return false;
  }
  if (value.empty()) error = std::string(option) + " needs a value";
  return true;
}

}  // namespace

std::optional<BatchOptions> ParseBatchOptions(std::span<const char* const> arguments, std::string& error) {
  BatchOptions options;
  bool optionsEnded = false;
  error.clear();
  for (std::size_t index = 0; index < arguments.size() && error.empty(); ++index) {
    const std::string_view argument = arguments[index];
    if (optionsEnded || !argument.starts_with("-") || argument == "-") {
      options.sources.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      options.action = BatchOptions::Action::kHelp;
    } else if (argument == "--version") {
      options.action = BatchOptions::Action::kVersion;
    } else if (argument == "--list-presets") {
      options.action = BatchOptions::Action::kListPresets;
    } else if (argument == "--append-preset-name") {
      options.appendPresetName = true;
    } else if (!TakeValue("--preset", arguments, index, options.presetName, error) &&
               !TakeValue("--output-folder", arguments, index, options.outputFolder, error)) {
      error = "unknown option " + std::string(argument);
    }
  }
  if (!error.empty()) return std::nullopt;
  if (options.action != BatchOptions::Action::kEncode && (!options.sources.empty() || !options.presetName.empty() ||
                                                          !options.outputFolder.empty() || options.appendPresetName)) {
    error = "--help, --version and --list-presets take no sources or other options";
    return std::nullopt;
  }
  return options;
}

std::string BatchUsage() {
  return "Usage: ozrin-batch [--preset NAME] [--output-folder DIR] [--append-preset-name] SOURCE...\n"
         "       ozrin-batch --help | --version | --list-presets\n"
         "\n"
         "Encodes each SOURCE with the preset into an output file named from the source\n"
         "and the preferences (see ozrin-prefs), numbered \"_1\", \"_2\", ... when the name\n"
         "is taken. Each result goes to the encoding log, each failure to the error log.\n"
         "Without a SOURCE it makes a few sample sources in a new temporary folder and\n"
         "encodes them with the default preset.\n"
         "\n"
         "  --preset NAME          the preset to encode with (see --list-presets)\n"
         "  --output-folder DIR    write the outputs into DIR (created when missing)\n"
         "  --append-preset-name   add \"_<preset>\" to the output names for this run\n"
         "  --list-presets         list the built-in presets\n"
         "  --version              print the library's version\n"
         "  --help                 print this help\n"
         "\n"
         "On a terminal the batch runs in a progress dialog; Esc, \"c\" or Ctrl-C cancel it.\n"
         "Exit status: 0 when every job succeeded, 1 when a job failed, 2 for a wrong\n"
         "command line, 130 when the batch was cancelled.\n";
}

}  // namespace ozrin
