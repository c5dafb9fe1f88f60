// ozrin-prefs: shows and changes the preferences of Ozrin.
//
//   ozrin-prefs [show]         folders, files and every key of the group "OZR"
//   ozrin-prefs get KEY        the value of one key
//   ozrin-prefs set KEY VALUE  changes one key; saved through CPreferences
//   ozrin-prefs --help | --version
//
// A value is read as the type the key already has (see PrefValues.h); a value
// of the wrong type, or a key the group neither holds nor knows, is refused
// and the preferences file is left as it was. A value that does not reach the
// file (the save failed) is reported too. A wrong command line is named
// (unknown command, missing key or value, extra argument) before the library
// starts. A preferences or accounts file that could not be read is named on
// standard error by show and get, which go on with the defaults. Exit status
// 0 on success, 1 when a request is refused or the save failed, 2 for a wrong
// command line.

#include <iomanip>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRLogFile.h>
#include <ozr/foundation/OZRPreferences.h>

#include "../host/HostText.h"
#include "PrefValues.h"

namespace {

namespace foundation = OZR::foundation;
using qelcore::proplist::PropList;

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "Usage: ozrin-prefs [show]\n"
    "       ozrin-prefs get KEY\n"
    "       ozrin-prefs set KEY VALUE\n"
    "       ozrin-prefs --help | --version\n"
    "\n"
    "Shows the preferences folder and file, both logs and every key of the group\n"
    "\"OZR\" with its type and value, or gets or sets one key. A value is read as the\n"
    "key's type: true or false for a bool, a whole number for an int or uint, a\n"
    "number for a double, any text for a string.\n";

// What the command line asks for.
struct Request {
  enum class Action { kShow, kGet, kSet, kHelp, kVersion };
  Action action = Action::kShow;
  std::string key{};
  std::string value{};
};

// The request of `arguments` (the command line after the program's name), or
// nothing with `error` naming what is wrong.
std::optional<Request> ParseRequest(std::span<char* const> arguments, std::string& error) {
  struct Command {
    std::string_view name;
    Request::Action action;
    std::vector<std::string_view> operands;
  };
  static const Command kCommands[] = {
      {"show", Request::Action::kShow, {}},
      {"get", Request::Action::kGet, {"KEY"}},
      {"set", Request::Action::kSet, {"KEY", "VALUE"}},
      {"--help", Request::Action::kHelp, {}},
      {"-h", Request::Action::kHelp, {}},
      {"--version", Request::Action::kVersion, {}},
  };
  if (arguments.empty()) return Request{};
  const std::string_view name = arguments.front();
  const Command* command = nullptr;
  for (const Command& candidate : kCommands)
    if (candidate.name == name) command = &candidate;
  if (!command) {
    error = name.size() > 1 && name.starts_with('-') ? "unknown option " + std::string(name)
                                                     : "unknown command \"" + std::string(name) + "\"";
    return std::nullopt;
  }
  const std::span<char* const> operands = arguments.subspan(1);
  if (operands.size() < command->operands.size()) {
    error = std::string(command->name);
    for (const char* given : operands) error += " " + std::string(given);
    error += " needs";
    for (std::size_t missing = operands.size(); missing < command->operands.size(); ++missing)
      error += (missing > operands.size() ? " and a " : " a ") + std::string(command->operands[missing]);
    return std::nullopt;
  }
  if (operands.size() > command->operands.size()) {
    error = "extra argument \"" + std::string(operands[command->operands.size()]) + "\"";
    return std::nullopt;
  }
  Request request{.action = command->action};
  if (!operands.empty()) request.key = operands[0];
  if (operands.size() > 1) request.value = operands[1];
  return request;
}

int Refuse(const std::string& message) {
  std::cerr << "ozrin-prefs: " << message << std::endl;
  return kExitRefused;
}

foundation::UString PrefsFilePath() {
  auto& prefs = foundation::CPreferences::GetInstance();
  return foundation::CPreferences::GetPrefsFile(prefs.GetCurrentUser()).FullPath();
}

void PrintGroup(const PropList& group, int depth) {
  for (const auto& [key, value] : group) {
    const auto type = static_cast<qelcore::proplist::ValueType>(value.index());
    const bool isText =
        type == qelcore::proplist::ValueType::kString || type == qelcore::proplist::ValueType::kUTF8String;
    const std::string text = ozrin::FormatValue(value);
    std::cout << std::string(2 * depth, ' ') << std::left << std::setw(40 - 2 * depth) << key << " " << std::setw(6)
              << ozrin::TypeName(type) << " " << (isText ? "\"" + text + "\"" : text) << "\n";
    if (const auto* child = std::get_if<qelcore::proplist::ChildList>(&value)) PrintGroup(child->Get(), depth + 1);
  }
}

int Show(const PropList& group) {
  foundation::LogFile* log = foundation::LogFile::GetInstance();
  std::cout << "Preferences folder: " << ozrin::Utf8(foundation::CPreferences::GetSystemPrefsDir().FullPath()) << "\n"
            << "Preferences file:   " << ozrin::Utf8(PrefsFilePath()) << "\n"
            << "Encoding log:       " << ozrin::Utf8(log->GetLogFilePath()) << "\n"
            << "Error log:          " << ozrin::Utf8(log->GetErrorLogFilePath()) << "\n"
            << "\nGroup \"" << foundation::kApplicationGroupKey << "\" (" << group.Size() << " keys):\n";
  PrintGroup(group, 1);
  std::cout << std::flush;
  return 0;
}

const PropList::Value* FindValue(const PropList& group, std::string_view key) {
  for (const auto& entry : group)
    if (entry.first == key) return &entry.second;
  return nullptr;
}

int Get(const PropList& group, const std::string& key) {
  const PropList::Value* value = FindValue(group, key);
  if (!value) return Refuse("no key \"" + key + "\" in the group \"" + foundation::kApplicationGroupKey + "\"");
  if (const auto* child = std::get_if<qelcore::proplist::ChildList>(value))
    PrintGroup(child->Get(), 0);
  else
    std::cout << ozrin::FormatValue(*value) << "\n";
  return 0;
}

int Set(PropList& group, const std::string& key, std::string_view text) {
  const auto type = ozrin::KeyType(group, key);
  if (!type) return Refuse("unknown key \"" + key + "\"; nothing was changed");
  std::string error;
  auto value = ozrin::ParseValue(*type, text, error);
  if (!value) return Refuse("cannot set " + key + ": " + error + "; nothing was changed");
  group.Set(key, std::move(*value));
  foundation::CPreferences::GetInstance().SaveCurrentPrefs();
  const foundation::CPreferences::SaveError failure = foundation::CPreferences::LastSaveError();
  if (failure.code) return Refuse(key + " not saved to " + ozrin::Utf8(PrefsFilePath()) + ": " + failure.message);
  std::cout << key << " = " << ozrin::FormatValue(*FindValue(group, key)) << " (saved to "
            << ozrin::Utf8(PrefsFilePath()) << ")\n";
  return 0;
}

// Names on standard error each file that the preferences store could not
// read, so that the defaults shown in its place are not taken for its values.
void WarnOfUnreadableFiles() {
  for (const qelcore::filesupport::File& file : foundation::CPreferences::LastLoadUnreadableFiles())
    std::cerr << "ozrin-prefs: " << ozrin::Utf8(file.FullPath()) << " could not be read; it will be kept aside as "
              << ozrin::Utf8(file.GetName()) << ".unreadable-<UTC time> at the next save" << std::endl;
}

// Shows, gets or sets through the started library.
int Run(const Request& request) {
  PropList* group = foundation::CPreferences::GetInstance().mAppPrefs;
  if (!group) return Refuse("the preferences have no group \"" + foundation::kApplicationGroupKey + "\"");
  if (request.action != Request::Action::kSet) WarnOfUnreadableFiles();
  if (request.action == Request::Action::kGet) return Get(*group, request.key);
  if (request.action == Request::Action::kSet) return Set(*group, request.key, request.value);
  return Show(*group);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto request = ParseRequest({argv + 1, static_cast<std::size_t>(argc - 1)}, error);
  if (!request) {
    std::cerr << "ozrin-prefs: " << error << "\n" << kUsage;
    return kExitUsage;
  }
  if (request->action == Request::Action::kHelp) {
    std::cout << kUsage;
    return 0;
  }
  if (request->action == Request::Action::kVersion) {
    std::cout << ozrin::VersionText("ozrin-prefs");
    return 0;
  }
  foundation::InitQELCore();
  foundation::Initialize();
  int status = kExitRefused;
  try {
    status = Run(*request);
  } catch (const std::exception& exception) {
    status = Refuse(exception.what());
  }
  foundation::LogFile::Terminate();
  foundation::Terminate();
  return status;
}
