#include <ozr/foundation/OZRLogFile.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <boost/thread/lock_types.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <qelcore/config/Localizer.h>
#include <qelcore/debug/Trace.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/filesupport/OPlatformByteStream.h>
#include <qelcore/threads/ThreadID.h>
#include <qelcore/utility/UTF16StringStream.h>
#include <qelcore/utility/Unicode.h>

#include "PlatformTime.h"

namespace OZR::foundation {
namespace {

using qelcore::filesupport::File;
using qelcore::filesupport::file_exception;
using qelcore::filesupport::OPlatformByteStream;
using Lock = boost::unique_lock<boost::recursive_mutex>;

// The largest piece of text handed to one Write: its byte count must fit the
// stream's 32-bit count.
constexpr std::size_t kMaxCodeUnitsPerWrite = (std::size_t{1} << 31) - 1;

// The longest text copied to join the rest of its record in one write.
constexpr std::size_t kMaxCodeUnitsJoined = 64 * 1024;

constexpr char kTimeFormat[] = "%m/%d/%Y %I:%M:%S %p";
// Shown for a time that the local-time conversion rejects; as long as a stamp
// in the classic locale.
constexpr char kUnrepresentableTime[] = "--/--/---- --:--:-- --";

// Both locks are created on first use and never destroyed, so that the log can
// be used from static initialisers and destructors of other modules. Always
// taken in the order instanceMutex, then writeMutex.
boost::recursive_mutex& instanceMutex() {
  static auto* const mutex = new boost::recursive_mutex;
  return *mutex;
}
boost::recursive_mutex& writeMutex() {
  static auto* const mutex = new boost::recursive_mutex;
  return *mutex;
}

// Tells the processor that this thread is waiting in a spin loop.
inline void PauseSpinning() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Takes writeMutex for one record. A record holds the lock for a few system
// calls only, so on a machine with cores to spare a writer that finds it taken
// spins for as long as a queue of a few records takes before it sleeps: waking
// a sleeping thread for every record costs more than the record itself when
// many threads write at once. With few cores a spinning writer would only
// take time from the one that holds the lock, so it sleeps at once.
Lock LockForRecord() {
  static const bool spinWhenTaken = std::thread::hardware_concurrency() >= 4;
  Lock lock(writeMutex(), boost::defer_lock);
  if (spinWhenTaken && !lock.try_lock()) {
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
    while (std::chrono::steady_clock::now() < spinUntil && !lock.try_lock()) {
      for (int i = 0; i < 16; ++i) PauseSpinning();
    }
  }
  if (!lock.owns_lock()) lock.lock();
  return lock;
}

LogFile* theInstance = nullptr;

// The answer of the last trace-settings check and the settings generation it
// belongs to; read and written only under writeMutex.
std::int32_t traceChangeCountSeen = -1;
bool traceEnabledSeen = false;

UString LineEnd() {
  qelcore::utility::UTF16StringStream stream;
  stream << u"\r\n";
  stream.flush();
  return stream.str();
}

// Writes the code units of `text` in pieces whose byte count fits one Write.
void WriteCodeUnits(OPlatformByteStream& stream, std::u16string_view text) {
  while (!text.empty()) {
    const std::u16string_view piece = text.substr(0, kMaxCodeUnitsPerWrite);
    stream.Write(piece.data(), static_cast<std::uint32_t>(piece.size() * sizeof(char16_t)));
    text.remove_prefix(piece.size());
  }
}

// Opens `file` keeping its contents, creating it empty when it is missing.
// Trying the open first spares every record a separate existence check.
std::unique_ptr<OPlatformByteStream> OpenCreatingIfMissing(const File& file) {
  try {
    return std::make_unique<OPlatformByteStream>(file, OPlatformByteStream::kWriteExisting);
  } catch (const file_exception& error) {
    if (error.Code() != std::errc::no_such_file_or_directory) throw;
  }
  file.Create(false);
  return std::make_unique<OPlatformByteStream>(file, OPlatformByteStream::kWriteExisting);
}

// Gives an empty log its byte-order mark; a file error leaves the file as it is.
void WriteByteOrderMarkIfEmpty(OPlatformByteStream& stream) {
  static constexpr unsigned char kByteOrderMark[] = {0xFF, 0xFE};
  try {
    if (stream.GetLength() == 0) stream.Write(kByteOrderMark, sizeof kByteOrderMark);
  } catch (const file_exception&) {
  }
}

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

}  // namespace

LogFile* LogFile::GetInstance() {
  Lock lock(instanceMutex());
  if (theInstance == nullptr) theInstance = new LogFile();
  return theInstance;
}

void LogFile::Terminate() {
  delete theInstance;
  theInstance = nullptr;
}

LogFile::LogFile() {
  using qelcore::filesupport::Dir;
  using qelcore::utility::AsciiToUTF16;
  const Dir prefDir = Dir::PrefDir();
  // The preferences folder may not exist yet on a first start; when it cannot
  // be made, the logs' writes are dropped like any other file failure.
  try {
    prefDir.Create();
  } catch (const qelcore::filesupport::dir_exception&) {
  }
  const File encodingLog(prefDir, AsciiToUTF16("OZREncodingLog.txt"));
  const File errorLog(prefDir, AsciiToUTF16("OZREncodingErrorLog.txt"));
  logFilePath = encodingLog.FullPath();
  errorLogFilePath = errorLog.FullPath();
  if (!encodingLog.Exists()) {
    PrepareLogFiles();
    WriteHeader(kLogToEncodingLog);
  }
  if (!errorLog.Exists()) WriteHeader(kLogToErrorLog);
}

LogFile::~LogFile() { DetachFile(); }

bool LogFile::Exists() { return attachedFile != nullptr && attachedFile->Exists(); }

void LogFile::ClearLog() {
  AttachFile(logFilePath, false);
  DetachFile();
}

void LogFile::ClearErrorLog() {
  AttachFile(errorLogFilePath, false);
  DetachFile();
}

UString LogFile::GetLogFilePath() { return logFilePath; }

UString LogFile::GetErrorLogFilePath() { return errorLogFilePath; }

bool LogFile::SetLogFilePath(UString& path) {
  if (&path != &logFilePath) logFilePath = path;
  return true;
}

bool LogFile::SetErrorLogFilePath(UString& path) {
  if (&path != &errorLogFilePath) errorLogFilePath = path;
  return true;
}

void LogFile::WriteToLog(const UString& text, bool addTimeStamp, unsigned int destinations, long long recordTime) {
  Lock lock = LockForRecord();
  if (text.empty()) return;
  // A file is served only when none is attached (a nested call from this
  // thread while a file is open skips both files) and it can be opened.
  const auto appendTo = [&](const UString& path) {
    if (attachedFile != nullptr || !AttachFile(path, true)) return;
    try {
      WriteRecord(text, addTimeStamp, recordTime);
    } catch (...) {
      DetachFile();
      throw;
    }
    DetachFile();
  };
  if (destinations & kLogToEncodingLog) appendTo(logFilePath);
  if (destinations & kLogToErrorLog) appendTo(errorLogFilePath);
  if (destinations & kLogToTrace) TraceRecord(text);
}

void LogFile::AddNewLineSeperator(unsigned int destinations) { WriteToLog(LineEnd(), false, destinations, 0); }

bool LogFile::AttachFile(const UString& path, bool append) {
  DetachFile();
  try {
    attachedFile = std::make_unique<File>(path);
    if (append) {
      outputStream = OpenCreatingIfMissing(*attachedFile);
    } else {
      if (attachedFile->Exists()) attachedFile->Delete();
      attachedFile->Create(false);
      outputStream = std::make_unique<OPlatformByteStream>(*attachedFile, OPlatformByteStream::kWriteExisting);
    }
    return true;
  } catch (const file_exception&) {
    // Detaching at once keeps one unusable path from silencing both logs.
    DetachFile();
    return false;
  }
}

void LogFile::DetachFile() {
  outputStream.reset();
  attachedFile.reset();
}

void LogFile::PrepareLogFiles() {
  if (attachedFile == nullptr && AttachFile(logFilePath, true)) WriteByteOrderMarkIfEmpty(*outputStream);
  DetachFile();
  if (AttachFile(errorLogFilePath, true)) WriteByteOrderMarkIfEmpty(*outputStream);
  DetachFile();
}

void LogFile::WriteHeader(unsigned int destinations) {
  qelcore::utility::UTF16StringStream stream;
  stream << qelcore::config::Localizer::Get().Localize("$$$/OZR/foundation/LogHeader=Log File Created: ")
         << qelcore::utility::AsciiToUTF16(FormatCurrentTime()) << u"\r\n";
  stream.flush();
  UString header = stream.str();
  header.append(header.size(), u'-');
  WriteToLog(header, false, destinations, 0);
}

void LogFile::WriteRecord(const UString& text, bool addTimeStamp, long long recordTime) {
  try {
    outputStream->SetPosition(outputStream->GetLength());
    UString record = LineEnd();
    if (addTimeStamp) {
      record += qelcore::utility::AsciiToUTF16(recordTime != 0 ? FormatTime(recordTime) : FormatCurrentTime());
      record += u" : ";
    }
    // A short text goes out with the line end and time stamp in one write, so
    // that a typical record costs one system call; a long one is written from
    // the caller's buffer rather than copied.
    if (text.size() <= kMaxCodeUnitsJoined) {
      record += text;
      WriteCodeUnits(*outputStream, record);
    } else {
      WriteCodeUnits(*outputStream, record);
      WriteCodeUnits(*outputStream, text);
    }
  } catch (const file_exception&) {
    // The record stays cut short where the file system refused it.
  }
}

std::string LogFile::FormatTime(long long recordTime) {
  std::tm local{};
  if (!logfile::ToLocalTime(recordTime, local)) return kUnrepresentableTime;
  std::ostringstream stream;
  const auto& timePut = std::use_facet<std::time_put<char>>(stream.getloc());
  timePut.put(stream, stream, stream.fill(), &local, kTimeFormat, kTimeFormat + sizeof kTimeFormat - 1);
  stream.flush();
  return stream.str();
}

std::string LogFile::FormatCurrentTime() { return FormatTime(logfile::CurrentTime()); }

}  // namespace OZR::foundation
