#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRTypes.h>

namespace OZR::foundation {

namespace logfile {
class RecordWriter;
struct LogTarget;
}  // namespace logfile

// The process-wide keeper of the application's two logs: the encoding log
// "OZREncodingLog.txt" and the error log "OZREncodingErrorLog.txt", both in the
// client's preferences folder, and the "OZR" category of the debug trace.
//
// Files. Both logs are UTF-16LE text. A file prepared at start-up begins with
// the byte-order mark FF FE; a file created any other way (emptied, or made by
// a first record) has none. Every record begins with CR LF and never ends with
// one, so the last line of a file has no line end. A record is, in order:
// CR LF; when asked for, the time stamp "%m/%d/%Y %I:%M:%S %p" in local time
// (for example "05/31/2017 02:15:30 PM", formatted through the global locale)
// followed by " : "; then the caller's text unchanged. The first record of a
// freshly prepared encoding log is the header: "Log File Created: ", the time
// stamp, CR LF, and one hyphen for each code unit before them.
//
// Creation. A log that start-up creates appears whole, with its byte-order
// mark (and header) in it: it is written as a file without a name beside the
// log and then given the log's name unless another file has it meanwhile. So
// processes that start at once on a fresh folder leave the logs as one process
// does: of those that find them missing, one makes each; the others keep what
// it made. Where the file system cannot make a file whole, a new empty log gets
// its content under the file's lock, which also leaves one header (not
// guaranteed on a file system without locks).
//
// A time that the local-time conversion rejects (a year beyond what the
// calendar functions can represent) is stamped "--/--/---- --:--:-- --", which
// has the shape and length of a stamp in the classic locale.
//
// No file is held open between calls: every operation opens its file, appends
// (or empties it) and closes it again, so other processes may read, move or
// delete the logs at any time; a log removed between two records is created
// afresh, without byte-order mark, by the next one.
//
// Processes. Several processes may write the same logs at once. A record goes
// to the end of the file as it is at that moment in one write, so records of
// different processes never interleave and none is lost. A record too long for
// one write (beyond about 2 GiB) is written in pieces under the file's
// exclusive advisory lock, which keeps other such records out of it (on a file
// system without locks it is written unguarded); not guaranteed: that a
// shorter record of another process stays out of it too.
//
// Trace. A record sent to kLogToTrace becomes the 8-bit line
// "<thread id> <OZR> <1> text" followed by CR LF, with the UTF-16 text turned
// into UTF-8 (ill-formed sequences become U+FFFD) and no time stamp. Whether
// the category is enabled is asked at an instance's first record for the
// trace, and again only after the trace settings change.
//
// Ownership and threads. GetInstance creates the one instance on first use and
// owns it until Terminate. WriteToLog and AddNewLineSeperator may be called
// from any thread. A call appends its record itself, to each of its files in
// one open, write and close, as another process would, and waits for no other
// thread's file calls but where this paragraph says: so records of different
// threads never interleave, and each file holds them in the order their writes
// reached it. A record sent to both logs holds one lock of the instance from
// its first file to the end of its second, so that records sent to both are in
// the same order in both (such records wait for one another). The trace line is
// sent under one process-wide recursive lock, after the call's files.
// GetInstance holds its own creation lock while it writes the header.
// SetLogFilePath and SetErrorLogFilePath may be called while other threads
// write: the change waits for the records being written, and records begun
// while it waits wait for it, so each record goes whole to the file its log had
// when its write began, before the change or after it, no record ever writes to
// a path given up, and the change returns while others keep writing. The other
// operations take no lock: callers keep them from running while another thread
// writes (and keep the path operations from running at once with one another),
// and call Terminate only once no other thread uses the log.
//
// Failure. File-system failures are never reported: a log that cannot be
// opened, or whose path names no regular file (a FIFO, a device: refused
// without waiting), is skipped (the other destinations are still served, and
// the next record tries again), and a write that fails part-way leaves that
// record cut short. Lock errors, memory exhaustion and exceptions from the
// trace sink pass to the caller.
class OZR_FOUNDATION_API LogFile {
 public:
  // Destination bits of WriteToLog; any combination, other bits are ignored.
  static constexpr unsigned int kLogToEncodingLog = 1;
  static constexpr unsigned int kLogToTrace = 2;
  static constexpr unsigned int kLogToErrorLog = 4;

  // The instance, created on first use: the paths are set to the two default
  // logs; a missing encoding log is prepared (both files get their byte-order
  // mark if they are empty) and receives the header, then a missing error log
  // receives the header. An exception from the preferences folder or the file
  // objects passes out and leaves no instance, so the next call tries again.
  static LogFile* GetInstance();

  // Destroys the instance, if there is one; a later GetInstance starts afresh
  // from the default paths and asks the trace settings again. Writes nothing.
  // It does not depend on the object it is called through, so
  // LogFile::Terminate() and a repeated call are fine.
  static void Terminate();

  // True only while an operation has a log open and that file is on disk; false
  // between operations.
  bool Exists();

  // Empty the encoding log or the error log: afterwards the file exists and is
  // 0 bytes long, with no byte-order mark. Failures are swallowed.
  void ClearLog();
  void ClearErrorLog();

  UString GetLogFilePath();
  UString GetErrorLogFilePath();
  // Use another file from the next record on; the path is not checked and the
  // file is not touched (no byte-order mark, no header). Records whose write
  // began before the call still go to the old file; the call returns once
  // none is being written. Always true.
  bool SetLogFilePath(UString& path);
  bool SetErrorLogFilePath(UString& path);

  // Appends one record to each destination in `destinations`, in the order
  // encoding log, error log, trace. An empty text writes nothing anywhere.
  // `recordTime` is the moment to stamp, in seconds since 1970-01-01 00:00 UTC,
  // 0 meaning now (the clock is read once for the call); it is ignored when
  // `addTimeStamp` is false. A text of any length is written whole.
  void WriteToLog(const UString& text, bool addTimeStamp, unsigned int destinations, long long recordTime);

  // Writes the record CR LF, which shows as two empty lines in a file.
  void AddNewLineSeperator(unsigned int destinations);

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

 private:
  LogFile();
  ~LogFile();

  // Makes both logs exist, the error log first: a missing error log is
  // created holding its byte-order mark, a missing encoding log holding its
  // byte-order mark and the header; one that exists but is empty gets the
  // same.
  void PrepareLogFiles(const logfile::LogTarget& logTarget, const logfile::LogTarget& errorLogTarget);
  UString logFilePath;
  UString errorLogFilePath;
  // Writes the records to the two files and holds them in the forms a record
  // opens them by, made when a path is set.
  std::unique_ptr<logfile::RecordWriter> recordWriter;
};

}  // namespace OZR::foundation
