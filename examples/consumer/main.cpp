// Writes one encoding-log record and one preference through the installed
// library, then reads both back. Exit status 0 when both landed.

#include <iostream>
#include <string>

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRLogFile.h>
#include <ozr/foundation/OZRPreferenceKeys.h>
#include <ozr/foundation/OZRPreferences.h>
#include <qelcore/filesupport/File.h>

int main() {
  using namespace OZR::foundation;
  InitQELCore();
  Initialize();

  LogFile* log = LogFile::GetInstance();
  log->WriteToLog(u"consumer: one record", true, LogFile::kLogToEncodingLog, 0);
  // Tests that the log file exists, not what it contains; the path is taken while the log is still
  // open to use, before LogFile::Terminate.
  const bool logged = qelcore::filesupport::File(log->GetLogFilePath()).Exists();
  LogFile::Terminate();

  CPreferences& preferences = CPreferences::GetInstance();
  preferences.mAppPrefs->SetBool(kAppendPresetNameToFilename, true);
  // SetBool changes the group in memory, so the save has to come before Terminate.
  preferences.SaveCurrentPrefs();
  Terminate();

  Initialize();
  // Starts as the opposite of the value written, so a read that finds nothing and leaves it
  // untouched counts as a failure.
  bool appendPresetName = false;
  CPreferences::GetInstance().mAppPrefs->GetBool(kAppendPresetNameToFilename, appendPresetName);
  Terminate();

  std::cout << "log record written: " << (logged ? "yes" : "no")
            << ", preference read back: " << (appendPresetName ? "yes" : "no") << "\n";
  return logged && appendPresetName ? 0 : 1;
}
