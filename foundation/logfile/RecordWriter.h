#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include <qelcore/threads/CombiningQueue.h>

#include "LogTarget.h"

namespace OZR::foundation::logfile {

class AppendFile;

// The instance's field that holds the file of a log (LogFile::logTarget or
// errorLogTarget). Only the record writer reads or replaces what it holds
// once the instance exists, so a path change takes effect in queue order.
using TargetSlot = std::unique_ptr<LogTarget>;

// A record on its way to the files, or a change of a log's file, on the stack
// of the call that made it until the record writer marks it done.
struct PendingRecord : qelcore::threads::CombiningQueue<PendingRecord>::Entry {
  // Where the instance keeps the encoding log's and the error log's file;
  // null where not asked for.
  std::array<TargetSlot*, 2> slots{};
  // The files that `slots` held when the writer came to this record in queue
  // order; set by the writer.
  std::array<const LogTarget*, 2> targets{};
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
//
// Get may be called from any thread; the writer is made on first use and
// never destroyed, so that the log can be used from static initialisers and
// destructors of other modules. A file error drops the write it hit and is
// not reported; memory exhaustion passes to the caller whose turn it is to
// write, and loses the batch's records not yet written.
class RecordWriter {
 public:
  static RecordWriter& Get();

  // Queues `record` (or a change of file) and returns once it is written (or
  // made), by this thread or another.
  void Write(PendingRecord& record);

 private:
  // Appends the batch from `oldest` on to the files, oldest first. Taking the
  // batch allocates nothing, so nothing can fail before every record of it is
  // sure to be marked written.
  void WriteBatch(PendingRecord* oldest);

  // Gives each record of the batch from `oldest` the files its slots hold at
  // its place in the queue, making the batch's changes of file on the way; a
  // file replaced here lives on in its change until the batch is done.
  static void ResolveTargets(PendingRecord* oldest) noexcept;

  // Appends the batch's records for file `file` (0 the encoding log, 1 the
  // error log), one open for each run of records with the same path.
  void AppendBatchTo(const PendingRecord* oldest, std::size_t file);

  // The records from `first` up to `end` that name `target` for file `file`
  // go out in as few writes as the system takes, each whole in one write, so
  // that a record of another process never lands inside one. A record too
  // long for one write holds the file's lock, where the file system has locks,
  // for its writes. A file error drops the write it hit; the next goes on.
  void AppendRecords(const LogTarget& target, std::size_t file, const PendingRecord* first, const PendingRecord* end);

  // Writes pieces_ to `log` in one write where the system takes them in one;
  // pieces of a few kilobytes in all are copied together first, as one piece
  // costs the kernel less to take than several. Empties pieces_.
  [[nodiscard]] std::error_code WritePieces(AppendFile& log);

  qelcore::threads::CombiningQueue<PendingRecord> queue_;
  std::vector<std::span<const std::byte>> pieces_;
  std::vector<std::byte> joined_;
};

}  // namespace OZR::foundation::logfile
