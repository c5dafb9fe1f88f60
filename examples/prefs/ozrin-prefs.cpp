// ozrin-prefs: shows and changes the preferences of Ozrin.
//
//   ozrin-prefs [show]         folders, files and every key of the group "OZR"
//   ozrin-prefs get KEY        the value of one key
//   ozrin-prefs set KEY VALUE  changes one key; saved through CPreferences
//
// A value is read as the type the key already has (see PrefValues.h); a value
// of the wrong type, or a key the group neither holds nor knows, is refused
// and the preferences file is left as it was. Exit status 0 on success, 1 when
// a request is refused, 2 for a wrong command line.

#include <iomanip>
#include <iostream>
#include <string>
#include <string_view>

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
    "\n"
    "Shows the preferences folder and file, both logs and every key of the group\n"
    "\"OZR\" with its type and value, or gets or sets one key. A value is read as the\n"
    "key's type: true or false for a bool, a whole number for an int or uint, a\n"
    "number for a double, any text for a string.\n";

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
  std::cout << key << " = " << ozrin::FormatValue(*FindValue(group, key)) << " (saved to "
            << ozrin::Utf8(PrefsFilePath()) << ")\n";
  return 0;
}

int Run(int argc, char** argv) {
  PropList* group = foundation::CPreferences::GetInstance().mAppPrefs;
  if (!group) return Refuse("the preferences have no group \"" + foundation::kApplicationGroupKey + "\"");
  const std::string_view command = argc > 1 ? argv[1] : "show";
  if (command == "show" && argc <= 2) return Show(*group);
  if (command == "get" && argc == 3) return Get(*group, argv[2]);
  if (command == "set" && argc == 4) return Set(*group, argv[2], argv[3]);
  std::cerr << "ozrin-prefs: wrong command line\n" << kUsage;
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  foundation::InitQELCore();
  foundation::Initialize();
  int status = kExitRefused;
  try {
    status = Run(argc, argv);
  } catch (const std::exception& exception) {
    status = Refuse(exception.what());
  }
  foundation::LogFile::Terminate();
  foundation::Terminate();
  return status;
}
