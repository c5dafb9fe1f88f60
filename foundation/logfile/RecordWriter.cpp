#include "RecordWriter.h"

#include <cstring>

#include <qelcore/utility/NeverDestroyed.h>

#include "AppendFile.h"

namespace OZR::foundation::logfile {

RecordWriter& RecordWriter::Get() {
  static qelcore::utility::NeverDestroyed<RecordWriter> writer;
  return *writer;
}

void RecordWriter::Write(PendingRecord& record) {
  queue_.Submit(record, [this](PendingRecord* oldest) { WriteBatch(oldest); });
}

void RecordWriter::WriteBatch(PendingRecord* oldest) {
  ResolveTargets(oldest);
  try {
    for (const std::size_t file : {0, 1}) AppendBatchTo(oldest, file);
  } catch (...) {
    pieces_.clear();
    throw;
  }
}

void RecordWriter::ResolveTargets(PendingRecord* oldest) noexcept {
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

void RecordWriter::AppendBatchTo(const PendingRecord* oldest, std::size_t file) {
  for (const PendingRecord* first = oldest; first != nullptr;) {
    const LogTarget* target = first->targets[file];
    const PendingRecord* end = first->Later();
    if (target != nullptr) {
      while (end != nullptr && (end->targets[file] == target || end->targets[file] == nullptr)) end = end->Later();
      AppendRecords(*target, file, first, end);
    }
    first = end;
  }
}

void RecordWriter::AppendRecords(const LogTarget& target, std::size_t file, const PendingRecord* first,
                                 const PendingRecord* end) {
  AppendFile log;
  // A log that cannot be opened is skipped; the next record tries again.
  if (log.Open(target)) return;
  constexpr std::size_t kMaxBytes = AppendFile::kMaxBytesPerWrite;
  std::size_t bytes = 0;
  for (const PendingRecord* record = first; record != end; record = record->Later()) {
    if (record->targets[file] != &target) continue;
    const auto lead = std::as_bytes(record->lead);
    const auto text = std::as_bytes(record->text);
    const std::size_t recordBytes = lead.size() + text.size();
    if (pieces_.size() + 2 > AppendFile::kMaxPiecesPerWrite || bytes + recordBytes > kMaxBytes) {
      // A failed write stays cut short where the file system refused it.
      static_cast<void>(WritePieces(log));
      bytes = 0;
    }
    // On a file system without locks the long record is written unguarded,
    // as the byte-order mark is, rather than lost.
    if (recordBytes > kMaxBytes) static_cast<void>(log.LockExclusive());
    pieces_.push_back(lead);
    pieces_.push_back(text);
    bytes += recordBytes;
  }
  if (!pieces_.empty()) static_cast<void>(WritePieces(log));
}

std::error_code RecordWriter::WritePieces(AppendFile& log) {
  constexpr std::size_t kMaxJoinedBytes = 4096;
  std::size_t bytes = 0;
  for (const std::span<const std::byte> piece : pieces_) bytes += piece.size();
  std::error_code error;
  if (pieces_.size() == 1) {
    error = log.Write(pieces_.front());
  } else if (bytes > kMaxJoinedBytes) {
    error = log.Write(pieces_);
  } else {
    if (joined_.size() < bytes) joined_.resize(kMaxJoinedBytes);
    std::byte* end = joined_.data();
    for (const std::span<const std::byte> piece : pieces_)
      end = static_cast<std::byte*>(std::memcpy(end, piece.data(), piece.size())) + piece.size();
    error = log.Write(std::span<const std::byte>(joined_.data(), bytes));
  }
  pieces_.clear();
  return error;
}

}  // namespace OZR::foundation::logfile
