#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

#include <ozr/foundation/OZRTypes.h>
#include <qelcore/os/FileHandle.h>
#include <qelcore/os/Files.h>

#include "LogTarget.h"

namespace OZR::foundation::logfile {

// A log file open for appending: the one way the log opens its files, for
// records, for the byte-order mark and header of a new log, and for clearing.
// Every call of the operating system's file functions that the log makes is
// here (AppendFile.cpp), but for start-up's asking whether the logs exist, so
// that nothing else in the log depends on how the system names, opens or
// writes a file.
//
// The caller owns the object, which closes the file when destroyed. One
// thread at a time. Every failure is returned as the system's reason; nothing
// throws. Not guaranteed: that a write of another process stays out of the
// middle of a Write, except as Write says.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the log `target` for appending, creating it empty when it is
  // missing (an existing file is never emptied); every write then lands at
  // the end of the file, also when other processes append to it. What is no
  // regular file (a folder, a FIFO, a device) is refused without waiting:
  // qelcore::os::FileError::kNotRegularFile (a case of
  // std::errc::invalid_argument) for one that opened but is not regular. When
  // the file's folder is missing and is the preferences folder, which
  // clearing the preferences deletes while the log lives, makes it and tries
  // once more; a folder that a host named for its log is the host's to make.
  // Not open on failure.
  [[nodiscard]] std::error_code Open(const LogTarget& target);

  // Appends all of `bytes`, retrying after short writes; in one system call
  // when they are at most kMaxBytesPerWrite, so that no other writer's bytes
  // can land inside them (on a local file system).
  [[nodiscard]] std::error_code Write(std::span<const std::byte> bytes);
  // The same for `pieces`, one after another: up to kMaxPiecesPerWrite of
  // them, of at most kMaxBytesPerWrite bytes together, go out in one system
  // call.
  [[nodiscard]] std::error_code Write(std::span<const std::span<const std::byte>> pieces);
  static constexpr std::size_t kMaxBytesPerWrite = qelcore::os::kMostBytesGathered;
  static constexpr std::size_t kMaxPiecesPerWrite = qelcore::os::kMostPiecesGathered;

  // Waits until this file holds the file's exclusive advisory lock, which it
  // keeps until it is closed; it keeps out only writers that take it too.
  // Fails on a file system without locks.
  [[nodiscard]] std::error_code LockExclusive();
  // The file's length in bytes, or why it cannot be had.
  qelcore::os::Expected<std::int64_t> Length();
  // Cuts the file to 0 bytes.
  [[nodiscard]] std::error_code Empty();

 private:
  qelcore::os::FileHandle file_;
};

// Makes the new log `target` holding `bytes`, so that no process ever sees it
// without them. Fails with std::errc::file_exists, leaving what is there as it
// is, when a file has the log's name; where the file system cannot make a
// file whole, or the folder is missing, with the system's reason, making
// nothing.
[[nodiscard]] std::error_code MakeWholeLog(const LogTarget& target, std::span<const std::byte> bytes);

// Removes the name of the log `target` when it names a regular file
// (following symbolic links: a link to one loses the link); anything else,
// nothing included, is left as it is.
[[nodiscard]] std::error_code RemoveLogFile(const LogTarget& target);

// Makes the folder `path` and every missing folder above it; a folder there
// already is fine.
[[nodiscard]] std::error_code MakeLogFolder(const UString& path);

}  // namespace OZR::foundation::logfile
