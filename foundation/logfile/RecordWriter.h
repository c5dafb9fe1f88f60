#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include <qelcore/threads/Mutex.h>
#include <qelcore/threads/SharedMutex.h>
#include <qelcore/threads/ThreadAnnotations.h>

#include "LogTarget.h"

namespace OZR::foundation::logfile {

// The writing of records to the log's two files (see the class comment of
// LogFile), from any number of threads at once. A record is appended by the
// thread that writes it, in one open, one write and one close of each of its
// files, exactly as another process would append it; so records of several
// threads stand apart in a file as records of several processes do, without
// any thread waiting for another's file calls, except where this class says.
//
// Owned by the LogFile instance. Write and SetTarget may be called from any
// thread at once. A file error drops the write it hit and is not reported;
// lock failures (std::system_error) and memory exhaustion pass to the caller.
// Not guaranteed: any order between records of different threads that go to
// one log only, beyond that each lands whole where its write reached the end
// of the file.
class RecordWriter {
 public:
  // The two files, as the index of a target.
  static constexpr std::size_t kEncodingLog = 0;
  static constexpr std::size_t kErrorLog = 1;

  RecordWriter(std::unique_ptr<LogTarget> encodingLog, std::unique_ptr<LogTarget> errorLog);
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Appends the record `lead` then `text` to the encoding log when
  // `toEncodingLog`, then to the error log when `toErrorLog`. A record sent to
  // both holds bothLogsMutex_ from its first append to the end of its second,
  // so that records sent to both logs are in the same order in both.
  void Write(bool toEncodingLog, bool toErrorLog, std::span<const char16_t> lead, std::span<const char16_t> text);

  // Makes `target` file `file`'s (kEncodingLog or kErrorLog) and returns once
  // no record is being written to the file it replaces: each record goes
  // whole to the file its log had when its write began, before the change or
  // after it. A record whose write begins while the change waits waits for
  // it, so the change returns while other threads keep writing. Not
  // guaranteed: that no record begun just as the change was called goes
  // before it (at most one a thread).
  void SetTarget(std::size_t file, std::unique_ptr<LogTarget> target);

 private:
  // Held by a change of file while it waits for targetsMutex_, and taken and
  // let go by every Write before it takes targetsMutex_ shared: so records
  // begun after the change wait for it. Without it, writers that keep
  // targetsMutex_ shared between them would hold a change off for as long
  // as they write, since the shared mutex may favour readers.
  qelcore::threads::Mutex changeMutex_;
  // Held shared by every Write for the whole of its appends, so that the
  // files it read stay its log's until it is done; held exclusively only to
  // replace a file.
  qelcore::threads::SharedMutex targetsMutex_;
  std::array<std::unique_ptr<LogTarget>, 2> targets_ QEL_GUARDED_BY(targetsMutex_);
  qelcore::threads::Mutex bothLogsMutex_;
};

}  // namespace OZR::foundation::logfile
