#include "RecordWriter.h"

#include <utility>

#include "AppendFile.h"

namespace OZR::foundation::logfile {

namespace {

// Appends the record `lead` then `text` to the log `target`, in one write
// when the system takes it in one, so that a record of another thread or
// process never lands inside it. A record too long for one write holds the
// file's lock, where the file system has locks, for its writes; on one
// without, it is written unguarded, as the byte-order mark is, rather than
// lost. A log that cannot be opened is skipped; a failed write stays cut
// short where the file system refused it.
void AppendRecord(const LogTarget& target, std::span<const char16_t> lead, std::span<const char16_t> text) {
  AppendFile log;
  if (log.Open(target)) return;
  const std::span<const std::byte> pieces[] = {std::as_bytes(lead), std::as_bytes(text)};
  if (pieces[0].size() + pieces[1].size() > AppendFile::kMaxBytesPerWrite) static_cast<void>(log.LockExclusive());
  static_cast<void>(log.Write(pieces));
}

}  // namespace

RecordWriter::RecordWriter(std::unique_ptr<LogTarget> encodingLog, std::unique_ptr<LogTarget> errorLog)
    : targets_{std::move(encodingLog), std::move(errorLog)} {}

void RecordWriter::Write(bool toEncodingLog, bool toErrorLog, std::span<const char16_t> lead,
                         std::span<const char16_t> text) {
  // Waits here while a change of file waits for the records being written.
  { qelcore::threads::MutexLock noChangeWaiting(changeMutex_); }
  qelcore::threads::ReaderLock targets(targetsMutex_);
  if (toEncodingLog && toErrorLog) {
    qelcore::threads::MutexLock order(bothLogsMutex_);
    AppendRecord(*targets_[kEncodingLog], lead, text);
    AppendRecord(*targets_[kErrorLog], lead, text);
  } else if (toEncodingLog || toErrorLog) {
    AppendRecord(*targets_[toEncodingLog ? kEncodingLog : kErrorLog], lead, text);
  }
}

void RecordWriter::SetTarget(std::size_t file, std::unique_ptr<LogTarget> target) {
  {
    qelcore::threads::MutexLock change(changeMutex_);
    qelcore::threads::WriterLock targets(targetsMutex_);
    targets_[file].swap(target);
  }
  // The file given up is freed here, outside the lock.
}

}  // namespace OZR::foundation::logfile
