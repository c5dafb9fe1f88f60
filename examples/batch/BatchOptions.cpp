/*
 * Turns the argument list of the batch program into a BatchOptions, or into the text of the first
 * fault, and holds the usage text. ParseBatchOptions walks the arguments once; TakeValue
 * recognises an option with a value and may move the walk past that value, while UiNamed and
 * ParseJobs check what was given. A fault does not stop the walk, because a later --help or
 * --version still outranks it. So the verdict falls only after the last argument.
 */
#include "BatchOptions.h"

#include <charconv>
#include <string_view>

namespace ozrin {
namespace {

// The value of an option that takes one: "--name=value", or the next argument
// after "--name". False when `argument` is not that option.
bool TakeValue(std::string_view option, std::span<const char* const> arguments, std::size_t& index, std::string& value,
               std::string& error) {
  // `index` must be within `arguments`. It moves only when the value stands in the next argument,
  // and a false result leaves `index`, `value` and `error` untouched.
  const std::string_view argument = arguments[index];
  // The "=" must stand right after the name, so "--jobsx=3" is not taken for "--jobs". For
  // "--ui=none" the value starts at position 5 and is "none".
  if (argument.starts_with(option) && argument.size() > option.size() && argument[option.size()] == '=') {
    value = argument.substr(option.size() + 1);
  } else if (argument == option) {
    // The result is still true here: the option was recognised, and the fault travels in `error`.
    // With false the caller would go on to report an unknown option.
    if (index + 1 == arguments.size()) {
      error = std::string(option) + " needs a value";
      return true;
    }
    // Moves the caller's own loop index, so the value is not read again as a source. The next
    // argument is taken as it is, even when it begins with "-".
    value = arguments[++index];
  } else {
    return false;
  }
  // Covers "--preset=" and an empty next argument alike. Because of this, an empty presetName or
  // outputFolder can stand for "not given".
  if (value.empty()) error = std::string(option) + " needs a value";
  return true;
}

// The choice that --ui names; false for a name it does not know.
bool UiNamed(std::string_view name, BatchOptions::Ui& ui) {
  const std::pair<std::string_view, BatchOptions::Ui> choices[] = {{"auto", BatchOptions::Ui::kAuto},
                                                                   {"desktop", BatchOptions::Ui::kDesktop},
                                                                   {"terminal", BatchOptions::Ui::kTerminal},
                                                                   {"none", BatchOptions::Ui::kNone}};
  // Names must match exactly, letter case included. `ui` keeps its earlier value when none does.
  for (const auto& [choiceName, choice] : choices) {
    if (name != choiceName) continue;
    ui = choice;
    return true;
  }
  return false;
}

// The number that --jobs names: a whole number from 1 to kMaxJobs.
bool ParseJobs(std::string_view text, unsigned& jobs) {
  // from_chars skips no blanks and takes no sign for an unsigned number, and a number too large
  // comes back as a failure. The test of `end` refuses "4x", where reading stops at the "x".
  // `jobs` may be written even when the result is false, as with "65", so go by the result.
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  return failure == std::errc() && end == text.data() + text.size() && jobs >= 1 && jobs <= BatchOptions::kMaxJobs;
}

}  // namespace

// Options may come in any order and mix with sources. A repeated option with a value overwrites
// the earlier one, so "--jobs 2 --jobs 4" gives 4, while sources add up in the order given.
std::optional<BatchOptions> ParseBatchOptions(std::span<const char* const> arguments, std::string& error) {
  BatchOptions options;
  bool optionsEnded = false;
  // --help or --version, whichever comes first, wherever it stands.
  std::optional<BatchOptions::Action> request;
  // An empty `error` means "no fault so far" in the loop below, so text left from an earlier call
  // has to go first.
  error.clear();
  std::string ui;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string_view argument = arguments[index];
    std::string wrong;
    // After "--" even "--help" is a source name. A lone "-" is refused on either side of "--", and
    // an empty argument lands here because it does not begin with "-".
    if (optionsEnded || !argument.starts_with("-") || argument == "-") {
      if (argument.empty())
        wrong = "an empty source name; name a file to encode";
      else if (argument == "-")
        wrong = "standard input is not supported as a source; name a file (./- for a file named \"-\")";
      else
        options.sources.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      if (!request) request = BatchOptions::Action::kHelp;
    } else if (argument == "--version") {
      if (!request) request = BatchOptions::Action::kVersion;
    } else if (argument == "--list-presets") {
      options.action = BatchOptions::Action::kListPresets;
    } else if (argument == "--append-preset-name") {
      options.appendPresetName = true;
    } else if (std::string jobs; TakeValue("--jobs", arguments, index, jobs, wrong)) {
      // ParseJobs runs only on a value that is there, so that "needs a value" is not replaced by
      // the message about the range.
      if (wrong.empty() && !ParseJobs(jobs, options.jobs))
        wrong = "--jobs needs a whole number from 1 to " + std::to_string(BatchOptions::kMaxJobs);
    } else if (!TakeValue("--preset", arguments, index, options.presetName, wrong) &&
               !TakeValue("--output-folder", arguments, index, options.outputFolder, wrong)) {
      // Reached when neither --preset nor --output-folder took the argument. A flag written with a
      // value, such as "--version=1", also falls through to here and ends as an unknown option.
      if (!TakeValue("--ui", arguments, index, ui, wrong)) {
        wrong = "unknown option " + std::string(argument);
      } else if (wrong.empty() && !UiNamed(ui, options.ui)) {
        wrong = "--ui takes auto, desktop, terminal or none, not \"" + ui + "\"";
      }
    }
    // Keeps the first fault and drops later ones; `wrong` starts empty for each argument.
    if (error.empty()) error = std::move(wrong);
  }
  // Comes before the check for faults, so "--jobs 0 --help" still gives help. It also replaces a
  // --list-presets action, and `error` is emptied because the call succeeds.
  if (request) {
    options.action = *request;
    error.clear();
    return options;
  }
  if (!error.empty()) return std::nullopt;
  // Checked after the loop, as the other options may stand before or after --list-presets. Zero
  // jobs can only mean that --jobs was not given, since ParseJobs refuses 0.
  if (options.action == BatchOptions::Action::kListPresets &&
      (!options.sources.empty() || !options.presetName.empty() || !options.outputFolder.empty() ||
       options.appendPresetName || options.jobs != 0)) {
    error = "--list-presets takes no sources or other options";
    return std::nullopt;
  }
  return options;
}

// Plain text that nothing ties to the parser: a new option or --ui choice has to be added both
// here and in the code above.
std::string BatchUsage() {
  return "Usage: ozrin-batch [--preset NAME] [--output-folder DIR] [--append-preset-name]\n"
         "                   [--ui=auto|desktop|terminal|none] [--jobs N] SOURCE...\n"
         "       ozrin-batch --help | --version | --list-presets\n"
         "\n"
         "Encodes each SOURCE (any video or audio file) with the preset into an output\n"
         "file named from the source and the preferences (see ozrin-prefs), numbered\n"
         "\"_1\", \"_2\", ... when the name is taken. Each result goes to the encoding log,\n"
         "each failure to the error log.\n"
         "Without a SOURCE it makes a few short sample clips in a new temporary folder\n"
         "and encodes them with the default preset. A SOURCE is a file; standard input\n"
         "(\"-\") is not supported.\n"
         "\n"
         "  --preset NAME          the preset to encode with (see --list-presets)\n"
         "  --output-folder DIR    write the outputs into DIR (created when missing)\n"
         "  --append-preset-name   add \"_<preset>\" to the output names for this run\n"
         "  --ui=WHERE             where the progress dialog shows: desktop (a window),\n"
         "                         terminal (drawn on standard error) or none (a line\n"
         "                         per job); auto, the default, takes the window when\n"
         "                         there is a display (WAYLAND_DISPLAY or DISPLAY) and\n"
         "                         this build has the desktop window, else the terminal\n"
         "                         when standard error is one, else none\n"
         "  --jobs N               encode up to N sources at once (default: a quarter of\n"
         "                         the processors this process may use, since each\n"
         "                         encoder runs threads of its own)\n"
         "  --list-presets         list the built-in presets\n"
         "  --version              print the library's version (wherever it stands)\n"
         "  --help                 print this help (wherever it stands)\n"
         "\n"
         "In the window, Cancel, Esc or closing it cancel the batch; on a terminal, Esc,\n"
         "\"c\" or Ctrl-C (only Ctrl-C when standard input is not the terminal). With\n"
         "NO_COLOR set the terminal dialog has no colours; with TERM=dumb (or no TERM)\n"
         "it prints a plain progress line every few seconds instead of redrawing. With\n"
         "none, a progress line goes to standard error every 5 seconds.\n"
         "Failed jobs are named on standard error at the end.\n"
         "Exit status: 0 when every job succeeded, 1 when a job failed (or the chosen\n"
         "display cannot be used), 2 for a wrong command line, 130 when the batch was\n"
         "cancelled (Ctrl-C included), 143 when it was ended by SIGTERM.\n";
}

}  // namespace ozrin
