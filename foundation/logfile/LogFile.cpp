#include <ozr/foundation/OZRLogFile.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <locale>
#include <memory>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <system_error>

#include <qelcore/config/Localizer.h>
#include <qelcore/debug/Trace.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/os/LocalTime.h>
#include <qelcore/threads/RecursiveMutex.h>
#include <qelcore/threads/ThreadID.h>
#include <qelcore/utility/NeverDestroyed.h>
#include <qelcore/utility/UTF16StringStream.h>
#include <qelcore/utility/Unicode.h>

#include "AppendFile.h"
#include "LogTarget.h"
#include "RecordWriter.h"

namespace OZR::foundation {

namespace {

using logfile::AppendFile;
using logfile::LogTarget;
using logfile::RecordWriter;
using qelcore::filesupport::File;
using qelcore::threads::RecursiveMutex;
using Lock = std::lock_guard<RecursiveMutex>;

constexpr char kTimeFormat[] = "%m/%d/%Y %I:%M:%S %p";
// Shown for a time that the local-time conversion rejects; as long as a stamp
// in the classic locale.
constexpr char kUnrepresentableTime[] = "--/--/---- --:--:-- --";

// Both locks are created on first use and never destroyed, so that the log
// can be used from static initialisers and destructors of other modules.
// Always taken in the order instanceMutex, then writeMutex.
RecursiveMutex& instanceMutex() {
  static qelcore::utility::NeverDestroyed<RecursiveMutex> mutex;
  return *mutex;
}
RecursiveMutex& writeMutex() {
  static qelcore::utility::NeverDestroyed<RecursiveMutex> mutex;
  return *mutex;
}

LogFile* theInstance = nullptr;

// The lead of a record, CR LF, as bytes of the file.
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr std::span<const char16_t> kPlainLead(kLineEnd, 2);

// The 8-bit time stamp of the broken-down time `local`, formatted through
// `locale`.
std::string FormatLocalTime(const std::tm& local, const std::locale& locale) {
  std::ostringstream stream;
  stream.imbue(locale);
  const auto& timePut = std::use_facet<std::time_put<char>>(locale);
  timePut.put(stream, stream, stream.fill(), &local, kTimeFormat, kTimeFormat + sizeof kTimeFormat - 1);
  stream.flush();
  return stream.str();
}

// The 8-bit time stamp of `recordTime` (seconds since the epoch) in local
// time, through the global locale.
std::string FormatTime(long long recordTime) {
  const qelcore::os::Expected<std::tm> local = qelcore::os::ToLocalTime(recordTime);
  if (!local) return kUnrepresentableTime;
  return FormatLocalTime(*local, std::locale());
}

// The lead of a stamped record of `recordTime`: CR LF, the time stamp and
// " : ". The text is formatted again only when the stamp's fields or the
// global locale differ from the thread's previous record, so records of one
// second share one formatting. The local time is converted for every record,
// so a change of time zone shows at once. The result stays valid until the
// thread's next call.
std::span<const char16_t> StampedLead(long long recordTime) {
  struct Stamped {
    std::tm local{};
    std::locale locale;
    UString lead;
  };
  thread_local Stamped previous;
  static const UString unrepresentableLead = kLineEnd + qelcore::utility::AsciiToUTF16(kUnrepresentableTime) + u" : ";
  const qelcore::os::Expected<std::tm> converted = qelcore::os::ToLocalTime(recordTime);
  if (!converted) return unrepresentableLead;
  const std::tm& local = *converted;
  const std::locale global;
  const bool sameFields = previous.local.tm_sec == local.tm_sec && previous.local.tm_min == local.tm_min &&
                          previous.local.tm_hour == local.tm_hour && previous.local.tm_mday == local.tm_mday &&
                          previous.local.tm_mon == local.tm_mon && previous.local.tm_year == local.tm_year;
  if (previous.lead.empty() || !sameFields || previous.locale != global) {
    previous.lead = kLineEnd + qelcore::utility::AsciiToUTF16(FormatLocalTime(local, global)) + u" : ";
    previous.local = local;
    previous.locale = global;
  }
  return previous.lead;
}

// The answer of the last trace-settings check and the settings generation it
// belongs to (-1: none yet, for a new instance); read and written only under
// writeMutex.
std::int32_t traceChangeCountSeen = -1;
bool traceEnabledSeen = false;

// The header record of a new log: CR LF, the localised "Log File Created: ",
// the current time stamp, CR LF, and one hyphen for each code unit of the
// label, the stamp and that CR LF.
UString HeaderRecord() {
  qelcore::utility::UTF16StringStream stream;
  stream << qelcore::config::Localizer::Get().Localize("$$$/OZR/foundation/LogHeader=Log File Created: ")
         << qelcore::utility::AsciiToUTF16(FormatTime(qelcore::os::CurrentTime())) << u"\r\n";
  stream.flush();
  UString header = stream.str();
  header.append(header.size(), u'-');
  return kLineEnd + header;
}

// The byte-order mark FF FE, as a code unit in the files' order.
constexpr char16_t kByteOrderMark[] = u"\uFEFF";

bool TraceCategoryEnabled() {
  const std::int32_t changeCount = qelcore::debug::TraceChangeCount();
  if (changeCount != traceChangeCountSeen) {
    traceChangeCountSeen = changeCount;
    traceEnabledSeen = qelcore::debug::TraceEnabled("OZR", 1, true);
  }
  return traceEnabledSeen;
}

void TraceRecord(const UString& text) {
  if (!TraceCategoryEnabled()) return;
  std::ostringstream line;
  // The thread identifier is plain decimal, whatever grouping the global
  // locale would give it.
  line.imbue(std::locale::classic());
  line << '<' << qelcore::threads::GetCurrentThreadID() << "> <OZR> <1> " << qelcore::utility::UTF16ToUTF8(text)
       << "\r\n"
       << std::flush;
  qelcore::debug::Trace(line.str());
}

// Writes `content` to the log `target` if the log is empty. Under the file's
// lock, so that of processes that do so at once one writes it; on a file
// system without locks the content is written unguarded.
std::error_code WriteIfEmpty(const LogTarget& target, std::span<const std::byte> content) {
  AppendFile log;
  if (const std::error_code error = log.Open(target)) return error;
  static_cast<void>(log.LockExclusive());
  const qelcore::os::Expected<std::int64_t> length = log.Length();
  if (!length) return length.error();
  return *length == 0 ? log.Write(content) : std::error_code();
}

// Creates the log `target` holding `content`, whole, unless a file has its
// name; a log that exists and is empty gets `content` under its lock. A file
// error leaves the file as it is and is not reported, as a record's is not.
void CreateLog(const LogTarget& target, std::u16string_view content) {
  const auto bytes = std::as_bytes(std::span<const char16_t>(content.data(), content.size()));
  if (!logfile::MakeWholeLog(target, bytes)) return;
  // The log exists already (another process made it first, or it is an
  // empty log kept from before), the file system cannot make a file whole,
  // or the folder is missing: an empty log gets the content under its lock.
  static_cast<void>(WriteIfEmpty(target, bytes));
}

// Replaces the log at `path` by a new empty file, or creates it when missing;
// a file error leaves the file as it is and is not reported, as a record's
// is not.
void ClearLogFile(const UString& path) {
  const LogTarget target(path);
  if (logfile::RemoveLogFile(target)) return;
  AppendFile log;
  if (log.Open(target)) return;
  // Another process may have made the file since, and written to it.
  static_cast<void>(log.Empty());
}

}  // namespace

LogFile* LogFile::GetInstance() {
  Lock lock(instanceMutex());
  if (theInstance == nullptr) theInstance = new LogFile();
  return theInstance;
}

void LogFile::Terminate() {
  delete theInstance;
  theInstance = nullptr;
  // The next instance asks the trace settings at its first trace record.
  Lock lock(writeMutex());
  traceChangeCountSeen = -1;
}

LogFile::LogFile() {
  using qelcore::filesupport::Dir;
  using qelcore::utility::AsciiToUTF16;
  const Dir prefDir = Dir::PrefDir();
  // The preferences folder may not exist yet on a first start; when it cannot
  // be made, the logs' writes are dropped like any other file failure.
  static_cast<void>(logfile::MakeLogFolder(prefDir.FullPath()));
  const File encodingLog(prefDir, AsciiToUTF16("OZREncodingLog.txt"));
  const File errorLog(prefDir, AsciiToUTF16("OZREncodingErrorLog.txt"));
  logFilePath = encodingLog.FullPath();
  errorLogFilePath = errorLog.FullPath();
  auto logTarget = std::make_unique<LogTarget>(logFilePath);
  auto errorLogTarget = std::make_unique<LogTarget>(errorLogFilePath);
  if (!encodingLog.Exists()) PrepareLogFiles(*logTarget, *errorLogTarget);
  if (!errorLog.Exists()) CreateLog(*errorLogTarget, HeaderRecord());
  recordWriter = std::make_unique<RecordWriter>(std::move(logTarget), std::move(errorLogTarget));
}

LogFile::~LogFile() = default;

// Every operation opens its file and closes it before it returns, and callers
// keep Exists from running while another thread writes, so no file is ever
// open when it is asked.
bool LogFile::Exists() { return false; }

void LogFile::ClearLog() { ClearLogFile(logFilePath); }

void LogFile::ClearErrorLog() { ClearLogFile(errorLogFilePath); }

UString LogFile::GetLogFilePath() { return logFilePath; }

UString LogFile::GetErrorLogFilePath() { return errorLogFilePath; }

bool LogFile::SetLogFilePath(UString& path) {
  if (&path != &logFilePath) logFilePath = path;
  recordWriter->SetTarget(RecordWriter::kEncodingLog, std::make_unique<LogTarget>(logFilePath));
  return true;
}

bool LogFile::SetErrorLogFilePath(UString& path) {
  if (&path != &errorLogFilePath) errorLogFilePath = path;
  recordWriter->SetTarget(RecordWriter::kErrorLog, std::make_unique<LogTarget>(errorLogFilePath));
  return true;
}

void LogFile::WriteToLog(const UString& text, bool addTimeStamp, unsigned int destinations, long long recordTime) {
  if (text.empty()) return;
  const bool toEncodingLog = (destinations & kLogToEncodingLog) != 0;
  const bool toErrorLog = (destinations & kLogToErrorLog) != 0;
  if (toEncodingLog || toErrorLog) {
    const std::span<const char16_t> lead =
        addTimeStamp ? StampedLead(recordTime != 0 ? recordTime : qelcore::os::CurrentTime()) : kPlainLead;
    recordWriter->Write(toEncodingLog, toErrorLog, lead, text);
  }
  if (destinations & kLogToTrace) {
    Lock lock(writeMutex());
    TraceRecord(text);
  }
}

void LogFile::AddNewLineSeperator(unsigned int destinations) { WriteToLog(kLineEnd, false, destinations, 0); }

void LogFile::PrepareLogFiles(const LogTarget& logTarget, const LogTarget& errorLogTarget) {
  // The error log first, so that a process that finds the encoding log made
  // finds the error log made too, and writes it no header.
  CreateLog(errorLogTarget, kByteOrderMark);
  CreateLog(logTarget, kByteOrderMark + HeaderRecord());
}

}  // namespace OZR::foundation
