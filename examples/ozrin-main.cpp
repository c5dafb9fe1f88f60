// The main job until the demo host takes its place: starts the library with the
// application's identity and prints where its files live.

#include <iostream>

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRLogFile.h>
#include <ozr/foundation/OZRPreferences.h>
#include <qelcore/utility/Unicode.h>

namespace {

std::string Utf8(const qelcore::UString& text) { return std::string(qelcore::utility::UTF16ToUTF8(text)); }

}  // namespace

int main() {
  using namespace OZR::foundation;
  InitQELCore();
  Initialize();
  std::cout << Utf8(GetMainWindowName()) << " " << MajorVersion() << "." << MinorVersion() << "\n"
            << "preferences folder: " << Utf8(CPreferences::GetSystemPrefsDir().FullPath()) << "\n"
            << "preferences file:   "
            << Utf8(CPreferences::GetPrefsFile(CPreferences::GetInstance().GetCurrentUser()).FullPath()) << "\n"
            << "encoding log:       " << Utf8(LogFile::GetInstance()->GetLogFilePath()) << "\n"
            << "error log:          " << Utf8(LogFile::GetInstance()->GetErrorLogFilePath()) << "\n";
  LogFile::Terminate();
  Terminate();
  return 0;
}
