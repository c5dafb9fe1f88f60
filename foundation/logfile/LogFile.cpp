#include <ozr/foundation/OZRLogFile.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <locale>
#include <memory>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <qelcore/config/Localizer.h>
#include <qelcore/debug/Trace.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/filesupport/OPlatformByteStream.h>
#include <qelcore/os/Files.h>
#include <qelcore/os/LocalTime.h>
#include <qelcore/threads/CombiningQueue.h>
#include <qelcore/threads/RecursiveMutex.h>
#include <qelcore/threads/ThreadID.h>
#include <qelcore/utility/NeverDestroyed.h>
#include <qelcore/utility/UTF16StringStream.h>
#include <qelcore/utility/Unicode.h>

namespace OZR::foundation {

namespace logfile {

// A log's path as a file and as the name the file system knows it by.
struct LogTarget {
  explicit LogTarget(const UString& path)
      : file(path), openName(qelcore::filesupport::OPlatformByteStream::OpenName(file)) {}
  qelcore::filesupport::File file;
  qelcore::os::NativeName openName;
};

}  // namespace logfile

namespace {

using qelcore::filesupport::File;
using qelcore::filesupport::file_exception;
using qelcore::filesupport::OPlatformByteStream;
using qelcore::threads::RecursiveMutex;
using Lock = std::lock_guard<RecursiveMutex>;

constexpr char kTimeFormat[] = "%m/%d/%Y %I:%M:%S %p";
// Shown for a time that the local-time conversion rejects; as long as a stamp
// in the classic locale.
constexpr char kUnrepresentableTime[] = "--/--/---- --:--:-- --";

// Both locks, and the record writer below, are created on first use and never
// destroyed, so that the log can be used from static initialisers and
// destructors of other modules. Always taken in the order instanceMutex, then
// writeMutex.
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

// Makes the preferences folder again when a log in it is about to be created:
// ClearPreferences deletes that folder while the log lives. A folder that a
// host named for its log is the host's to make. A failure shows as the
// file's own failure.
void CreatePrefFolderIfMissing(const File& file) {
  const qelcore::filesupport::Dir folder = file.Parent();
  if (folder != qelcore::filesupport::Dir::PrefDir()) return;
  try {
    folder.Create();
  } catch (const qelcore::filesupport::dir_exception&) {
  }
}

// Runs `open`, which opens `file` for appending; when the file's folder is
// missing and is the preferences folder, makes it and runs `open` again.
template <typename Open>
void OpenForAppend(const File& file, const Open& open) {
  try {
    open();
  } catch (const file_exception& error) {
    if (error.Code() != std::errc::no_such_file_or_directory) throw;
    CreatePrefFolderIfMissing(file);
    open();
  }
}

// Opens the log `target` for appending without waiting, as the byte stream's
// append does, and refuses what is no regular file; when the file's folder is
// missing and is the preferences folder, makes it and tries again. Not open
// on failure.
qelcore::os::FileHandle OpenLogForAppend(const logfile::LogTarget& target) {
  constexpr qelcore::os::OpenOptions kOptions{
      .access = qelcore::os::Access::kWrite,
      .disposition = qelcore::os::Disposition::kCreateOrOpen,
      .flags = qelcore::os::OpenFlags::kAppend | qelcore::os::OpenFlags::kRegularFileOnly};
  if (target.openName.empty()) return {};
  qelcore::os::Expected<qelcore::os::FileHandle> opened = qelcore::os::OpenFile(target.openName, kOptions);
  if (opened.error() == std::errc::no_such_file_or_directory) {
    CreatePrefFolderIfMissing(target.file);
    opened = qelcore::os::OpenFile(target.openName, kOptions);
  }
  return std::move(opened).value_or(qelcore::os::FileHandle());
}

// Writes `content` to the log open as `stream` if the log is empty; a file
// error leaves the file as it is. Under the file's lock, so that of processes
// that do so at once one writes it.
void WriteIfEmpty(OPlatformByteStream& stream, std::span<const char16_t> content) {
  try {
    try {
      stream.LockExclusive();
    } catch (const file_exception&) {
      // A file system without locks: the content is written unguarded.
    }
    if (stream.GetLength() == 0) stream.Write(content.data(), static_cast<std::uint32_t>(content.size_bytes()));
  } catch (const file_exception&) {
  }
}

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

// The instance's field that holds the file of a log (LogFile::logTarget or
// errorLogTarget). Only the record writer reads or replaces what it holds
// once the instance exists, so a path change takes effect in queue order.
using TargetSlot = std::unique_ptr<logfile::LogTarget>;

// A record on its way to the files, or a change of a log's file, on the stack
// of the call that made it until the record writer marks it done.
struct PendingRecord : qelcore::threads::CombiningQueue<PendingRecord>::Entry {
  // Where the instance keeps the encoding log's and the error log's file;
  // null where not asked for.
  std::array<TargetSlot*, 2> slots{};
  // The files that `slots` held when the writer came to this record in queue
  // order; set by the writer.
  std::array<const logfile::LogTarget*, 2> targets{};
  // For a change of file rather than a record: the new file, which the writer
  // swaps with the one in the one slot set; the old file then goes with this
  // job, after the batch that may still write to it.
  TargetSlot replacement;
  std::span<const char16_t> lead;
  std::span<const char16_t> text;
};

// The one writer of the log files; see the class comment of LogFile. The
// records wait in a combining queue (qelcore/threads/CombiningQueue.h): the
// caller who finds nobody writing appends every queued record, and the
// writing is handed to the oldest waiter after it. Only the caller that is
// writing touches pieces_ and joined_.
class RecordWriter {
 public:
  static RecordWriter& Get() {
    static qelcore::utility::NeverDestroyed<RecordWriter> writer;
    return *writer;
  }

  // Queues `record` (or a change of file) and returns once it is written (or
  // made), by this thread or another.
  void Write(PendingRecord& record) {
    queue_.Submit(record, [this](PendingRecord* oldest) { WriteBatch(oldest); });
  }

 private:
  // Appends the batch from `oldest` on to the files, oldest first. Taking the
  // batch allocates nothing, so nothing can fail before every record of it is
  // sure to be marked written.
  void WriteBatch(PendingRecord* oldest) {
    ResolveTargets(oldest);
    try {
      for (const std::size_t file : {0, 1}) AppendBatchTo(oldest, file);
    } catch (...) {
      pieces_.clear();
      throw;
    }
  }

  // Gives each record of the batch from `oldest` the files its slots hold at
  // its place in the queue, making the batch's changes of file on the way; a
  // file replaced here lives on in its change until the batch is done.
  static void ResolveTargets(PendingRecord* oldest) noexcept {
    for (PendingRecord* job = oldest; job != nullptr; job = job->Later()) {
      for (const std::size_t file : {0, 1}) {
        if (job->slots[file] == nullptr) continue;
        if (job->replacement != nullptr)
          job->slots[file]->swap(job->replacement);
        else
          job->targets[file] = job->slots[file]->get();
      }
    }
  }

  // Appends the batch's records for file `file` (0 the encoding log, 1 the
  // error log), one open for each run of records with the same path.
  void AppendBatchTo(const PendingRecord* oldest, std::size_t file) {
    for (const PendingRecord* first = oldest; first != nullptr;) {
      const logfile::LogTarget* target = first->targets[file];
      const PendingRecord* end = first->Later();
      if (target != nullptr) {
        while (end != nullptr && (end->targets[file] == target || end->targets[file] == nullptr)) end = end->Later();
        AppendRecords(*target, file, first, end);
      }
      first = end;
    }
  }

  // The records from `first` up to `end` that name `target` for file `file`
  // go out in as few writes as the system takes, each whole in one write, so
  // that a record of another process never lands inside one. A record too
  // long for one write holds the file's lock, where the file system has locks,
  // for its writes. A file error drops the write it hit; the next goes on.
  void AppendRecords(const logfile::LogTarget& target, std::size_t file, const PendingRecord* first,
                     const PendingRecord* end);

  static std::span<const std::byte> Piece(std::span<const std::byte> bytes) { return bytes; }

  // Writes pieces_ to `descriptor` in one write where the system takes them
  // in one; pieces of a few kilobytes in all are copied together first, as
  // one piece costs the kernel less to take than several.
  std::error_code WriteJoinedIfSmall(qelcore::os::FileRef descriptor) {
    constexpr std::size_t kMaxJoinedBytes = 4096;
    std::size_t bytes = 0;
    for (const std::span<const std::byte>& piece : pieces_) bytes += piece.size();
    if (pieces_.size() == 1 || bytes > kMaxJoinedBytes) return qelcore::os::WriteAll(descriptor, pieces_);
    if (joined_.size() < bytes) joined_.resize(kMaxJoinedBytes);
    std::byte* end = joined_.data();
    for (const std::span<const std::byte>& piece : pieces_)
      end = static_cast<std::byte*>(std::memcpy(end, piece.data(), piece.size())) + piece.size();
    return qelcore::os::WriteAll(descriptor, joined_.data(), bytes);
  }

  qelcore::threads::CombiningQueue<PendingRecord> queue_;
  std::vector<std::span<const std::byte>> pieces_;
  std::vector<std::byte> joined_;
};

void RecordWriter::AppendRecords(const logfile::LogTarget& target, std::size_t file, const PendingRecord* first,
                                 const PendingRecord* end) {
  const qelcore::os::FileHandle descriptor = OpenLogForAppend(target);
  if (!descriptor.IsOpen()) return;
  const auto writePieces = [&] {
    // A failed write stays cut short where the file system refused it.
    static_cast<void>(WriteJoinedIfSmall(descriptor));
    pieces_.clear();
  };
  constexpr std::size_t kMaxBytes = OPlatformByteStream::kMaxBytesPerSystemWrite;
  std::size_t bytes = 0;
  for (const PendingRecord* record = first; record != end; record = record->Later()) {
    if (record->targets[file] != &target) continue;
    const auto lead = std::as_bytes(record->lead);
    const auto text = std::as_bytes(record->text);
    const std::size_t recordBytes = lead.size() + text.size();
    if (pieces_.size() + 2 > OPlatformByteStream::kMaxPiecesPerSystemWrite || bytes + recordBytes > kMaxBytes) {
      writePieces();
      bytes = 0;
    }
    // On a file system without locks the long record is written unguarded,
    // as the byte-order mark is, rather than lost.
    if (recordBytes > kMaxBytes) static_cast<void>(qelcore::os::LockExclusive(descriptor));
    pieces_.push_back(Piece(lead));
    pieces_.push_back(Piece(text));
    bytes += recordBytes;
  }
  if (!pieces_.empty()) writePieces();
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
  try {
    prefDir.Create();
  } catch (const qelcore::filesupport::dir_exception&) {
  }
  const File encodingLog(prefDir, AsciiToUTF16("OZREncodingLog.txt"));
  const File errorLog(prefDir, AsciiToUTF16("OZREncodingErrorLog.txt"));
  logFilePath = encodingLog.FullPath();
  errorLogFilePath = errorLog.FullPath();
  logTarget = std::make_unique<logfile::LogTarget>(logFilePath);
  errorLogTarget = std::make_unique<logfile::LogTarget>(errorLogFilePath);
  if (!encodingLog.Exists()) PrepareLogFiles();
  if (!errorLog.Exists()) CreateLog(*errorLogTarget, errorLogFilePath, HeaderRecord());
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

namespace {

// Puts `target` into `slot` through the record writer, so that the records
// queued before it go to the old file and those queued after it to the new
// one; the old file is freed here once no record is being written to it.
void ChangeTarget(TargetSlot& slot, std::size_t file, TargetSlot target) {
  PendingRecord change;
  change.slots[file] = &slot;
  change.replacement = std::move(target);
  RecordWriter::Get().Write(change);
}

}  // namespace

bool LogFile::SetLogFilePath(UString& path) {
  if (&path != &logFilePath) logFilePath = path;
  ChangeTarget(logTarget, 0, std::make_unique<logfile::LogTarget>(logFilePath));
  return true;
}

bool LogFile::SetErrorLogFilePath(UString& path) {
  if (&path != &errorLogFilePath) errorLogFilePath = path;
  ChangeTarget(errorLogTarget, 1, std::make_unique<logfile::LogTarget>(errorLogFilePath));
  return true;
}

void LogFile::WriteToLog(const UString& text, bool addTimeStamp, unsigned int destinations, long long recordTime) {
  if (text.empty()) return;
  PendingRecord record;
  if (destinations & kLogToEncodingLog) record.slots[0] = &logTarget;
  if (destinations & kLogToErrorLog) record.slots[1] = &errorLogTarget;
  if (record.slots[0] != nullptr || record.slots[1] != nullptr) {
    record.lead = addTimeStamp ? StampedLead(recordTime != 0 ? recordTime : qelcore::os::CurrentTime()) : kPlainLead;
    record.text = text;
    RecordWriter::Get().Write(record);
  }
  if (destinations & kLogToTrace) {
    Lock lock(writeMutex());
    TraceRecord(text);
  }
}

void LogFile::AddNewLineSeperator(unsigned int destinations) { WriteToLog(kLineEnd, false, destinations, 0); }

bool LogFile::AttachFile(const UString& path, bool append) {
  DetachFile();
  try {
    attachedFile = std::make_unique<File>(path);
    if (append) {
      // Created when missing, never emptied; every write lands at the end of
      // the file, also when other processes append to it.
      OpenForAppend(*attachedFile, [&] {
        outputStream = std::make_unique<OPlatformByteStream>(*attachedFile, OPlatformByteStream::kAppend);
      });
    } else {
      if (attachedFile->Exists()) attachedFile->Delete();
      CreatePrefFolderIfMissing(*attachedFile);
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
  // The error log first, so that a process that finds the encoding log made
  // finds the error log made too, and writes it no header.
  CreateLog(*errorLogTarget, errorLogFilePath, kByteOrderMark);
  CreateLog(*logTarget, logFilePath, kByteOrderMark + HeaderRecord());
}

void LogFile::CreateLog(const logfile::LogTarget& target, const UString& path, std::u16string_view content) {
  const std::span<const char16_t> units(content.data(), content.size());
  if (!target.openName.empty() && !qelcore::os::MakeCompleteFile(target.openName, std::as_bytes(units))) return;
  // The log exists already (another process made it first, or it is an
  // empty log kept from before), the file system cannot make a file whole,
  // or the folder is missing: an empty log gets the content under its lock.
  if (attachedFile == nullptr && AttachFile(path, true)) WriteIfEmpty(*outputStream, units);
  DetachFile();
}

}  // namespace OZR::foundation
