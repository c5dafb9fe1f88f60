#pragma once

// The operating system's file calls, for every layer of the application: no
// other code calls open, read, write or stat itself. Each function is a thin
// wrapper that retries after interruptions and returns the system's reason on
// failure. Paths are UStrings named as qelcore/filesupport/NativePath.h says,
// which also says which paths have no form in the file system's names: such a
// path names no file, so examining it finds nothing and opening, making or
// moving it fails (NativeName says with which error). All functions may be called from any
// thread. A port to another system replaces their definitions
// (src/posix/os/ here).

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include <qelcore/Export.h>
#include <qelcore/UString.h>
#include <qelcore/os/ScopedDescriptor.h>

namespace qelcore::os {

// The error that the last failed system call left behind.
QELCORE_API std::error_code LastError() noexcept;

// The bytes by which the file system names `path`, or nothing when it has no
// such form: `error` is then std::errc::illegal_byte_sequence (see
// NativePath.h), or std::errc::invalid_argument for a path that holds a NUL,
// which no name does.
QELCORE_API std::optional<UTF8String> NativeName(const UString& path, std::error_code& error);

// Opens the file at `path` with the system's open `flags` (O_CLOEXEC is always
// added) and, when it creates one, `mode`. Retries after interruptions. On
// failure the descriptor is empty and `error` says why.
QELCORE_API ScopedDescriptor OpenFile(const UString& path, int flags, int mode, std::error_code& error);
// The same for a name already in the file system's bytes, for callers that
// build names of their own (a temporary beside a target, say).
QELCORE_API ScopedDescriptor OpenNativeFile(const char* nativePath, int flags, int mode, std::error_code& error);
// The same for `name` inside the open `folder`, which stays the one looked in
// even when it is moved meanwhile.
QELCORE_API ScopedDescriptor OpenNativeFileIn(int folder, const char* name, int flags, int mode,
                                              std::error_code& error);

// A second descriptor of the same open file (sharing its position and its
// locks), or an empty one with `error` set.
QELCORE_API ScopedDescriptor Duplicate(int descriptor, std::error_code& error);
// Closes `descriptor` and returns the error the close reports (a deferred
// write error, say); the descriptor is gone either way.
QELCORE_API std::error_code Close(ScopedDescriptor& descriptor);

// Opens `nativePath` as OpenNativeFile does, and keeps it only when it is a
// regular file. O_NONBLOCK is added, so that the open never waits (a FIFO
// without a reader fails at once); it changes nothing for a regular file. On
// failure the descriptor is empty and `error` says why: for a file that
// opened but is not regular, std::errc::invalid_argument with `notRegular` set.
QELCORE_API ScopedDescriptor OpenRegularNativeFile(const char* nativePath, int flags, int mode, std::error_code& error,
                                                   bool& notRegular);

// The descriptors a process starts with.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Whether the open `descriptor` is a terminal; false for any other file, a
// closed descriptor included.
QELCORE_API bool IsTerminal(int descriptor) noexcept;

// The whole content of a file, in a buffer of its own that is not filled first.
// ReadWholeFile leaves room for one byte more at data[size], so that a parser
// can end the bytes with a zero in place.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;

  std::string_view View() const noexcept { return {data.get(), size}; }
};

// Reads the file at `path` from its start until its end (a file that grows or
// shrinks meanwhile is still read whole). A folder fails with
// std::errc::is_a_directory. Returns the system's error (bytes then
// unspecified), or an empty code.
QELCORE_API std::error_code ReadWholeFile(const UString& path, FileBytes& bytes);
// Reads what `descriptor` has, up to `capacity` bytes, retrying after
// interruptions; `count` is 0 at the end of the data (and on failure).
// Async-signal-safe.
QELCORE_API std::error_code ReadSome(int descriptor, void* data, std::size_t capacity, std::size_t& count) noexcept;
// Reads exactly `size` bytes from `descriptor`; an end of file before them
// fails with std::errc::io_error.
QELCORE_API std::error_code ReadExactly(int descriptor, void* data, std::size_t size);

// Writes all `size` bytes to `descriptor`, retrying after interruptions and
// short writes. Returns the error of the call that failed. Async-signal-safe.
QELCORE_API std::error_code WriteAll(int descriptor, const void* data, std::size_t size) noexcept;
// The same for `pieces`, one after another, gathered into as few calls as the
// system allows; `pieces` is used up on the way.
QELCORE_API std::error_code WriteAll(int descriptor, std::span<iovec> pieces) noexcept;

enum class PathKind { kMissing, kFile, kDirectory, kOther };

// What the path names, following symbolic links. A path that cannot be
// examined (a dangling link, no search permission) counts as missing.
QELCORE_API PathKind GetPathKind(const UString& path);

// The file that `path` leads to when it names a symbolic link: the end of
// its chain of links, each relative link read against the folder that holds
// it, as an absolute path in which no folder is a link either. When `path` is
// no link (a file, a folder, nothing at all, or a path that cannot be
// examined, one with no native form included) `resolved` is `path` itself, so
// that what the caller does next fails as it would have. For a link, fails,
// leaving `resolved` as it was, with std::errc::no_such_file_or_directory when
// the chain ends at a name that no file has (a dangling link), with
// std::errc::too_many_symbolic_link_levels when it runs in a loop (or is
// longer than the system follows), or with the system's reason.
QELCORE_API std::error_code FollowLinks(const UString& path, UString& resolved);

// Makes the folder `path`, and first every missing folder above it, with
// permissions 0777 less the process's umask. A folder already there is fine
// (symbolic links are followed); `made` says whether this call made `path`
// itself. Anything else in the way fails: a file at `path` or above it with
// std::errc::not_a_directory, a dangling link at `path` with
// std::errc::file_exists; an empty path with std::errc::invalid_argument.
// Otherwise returns the system's error, with the folders made so far left in
// place, or an empty code.
QELCORE_API std::error_code MakeFolders(const UString& path, bool& made);

// Whether the file system has an entry named by `nativePath` (in its own
// bytes), without following a final symbolic link: a dangling link is an
// entry too. False when it cannot tell. One system call, for callers that ask
// of many names they build themselves (the output-name search).
QELCORE_API bool NativeEntryExists(const char* nativePath) noexcept;

// A point in time as seconds and nanoseconds since 1970-01-01 00:00:00 UTC.
struct Timestamp {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // 0 to 999999999
};

// What the file system records of a file.
struct FileStatus {
  PathKind kind = PathKind::kMissing;  // never kMissing once examined
  std::uint64_t device = 0;            // with inode, names the file itself
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::uint64_t linkCount = 0;            // 0 once the last name is removed
  unsigned permissions = 0;               // the mode's permission bits (07777)
  bool ownedByCurrentUser = false;        // by the effective user
  std::optional<Timestamp> modification;  // each one nothing when the
  std::optional<Timestamp> change;        // file system does not keep it
  std::optional<Timestamp> birth;
};

enum class Links { kFollow, kDoNotFollow };

// Examines the file at `path` (the link itself with Links::kDoNotFollow), or
// the open `descriptor`. Returns the system's error, or an empty code.
QELCORE_API std::error_code GetFileStatus(const UString& path, Links links, FileStatus& status);
QELCORE_API std::error_code GetFileStatus(int descriptor, FileStatus& status);
// The same for `name` inside the open `folder`.
QELCORE_API std::error_code GetNativeFileStatusIn(int folder, const char* name, Links links, FileStatus& status);

// Calls `visit` with the name of every entry of the open `folder` ("." and
// ".." included), in the system's order; the folder's descriptor is not
// moved. Entries made or removed meanwhile may or may not be seen.
QELCORE_API std::error_code ForEachEntry(int folder, const std::function<void(const char* name)>& visit);

// The two ends of a new pipe: what is written to writeEnd is read from
// readEnd. Both are non-blocking (a read of an empty pipe, or a write to a
// full one, fails at once with std::errc::operation_would_block) and closed
// on exec. On failure both are empty and `error` says why.
struct Pipe {
  ScopedDescriptor readEnd;
  ScopedDescriptor writeEnd;
};
QELCORE_API Pipe MakePipe(std::error_code& error);

// What WaitForReadable found of one descriptor: nothing yet, something to
// read (or the end of the data), or the descriptor hung up or failed without
// data to read.
enum class ReadState { kNothing, kReadable, kHungUp };
struct ReadWait {
  int descriptor = -1;
  ReadState state = ReadState::kNothing;
};

// Waits until one of `waits` can be read without blocking or has hung up, or
// until `timeoutMs` milliseconds pass (a negative time-out waits without
// limit; 0 only looks), and sets the state of each. An interruption starts
// the wait again with the whole time-out. Returns the system's error (every
// state then kNothing) or an empty code, also on time-out. Up to eight
// descriptors take no memory; more may throw std::bad_alloc.
QELCORE_API std::error_code WaitForReadable(std::span<ReadWait> waits, int timeoutMs);

// Gives the file open as `descriptor`, made without a name (O_TMPFILE), the
// name `nativePath`. Fails with std::errc::file_exists when the name is taken.
QELCORE_API std::error_code LinkOpenFile(int descriptor, const char* nativePath);
// Makes the new file `nativePath` holding `bytes`, so that it is never seen
// without them, also by other processes: the bytes are written to a file
// without a name in the same folder (O_TMPFILE), which then gets the name
// `nativePath`. Fails with std::errc::file_exists, leaving what is there as it
// is, when anything is named `nativePath` already; several callers racing to
// make one file therefore see exactly one of them succeed. The file gets the
// permissions `mode` less the umask. A file system that cannot keep a file
// without a name fails with the system's reason (std::errc::not_supported or
// std::errc::is_a_directory, say), and nothing is made.
QELCORE_API std::error_code MakeCompleteNativeFile(const char* nativePath, std::span<const std::byte> bytes, int mode);
// Moves the entry `from` to `to`, replacing what `to` named, in one step.
QELCORE_API std::error_code MoveNativeName(const char* from, const char* to);
// Removes the name `nativePath`, or `name` inside the open `folder`, of a file
// (not of a folder); the file itself goes with its last name and its last open
// descriptor.
QELCORE_API std::error_code RemoveNativeName(const char* nativePath);
QELCORE_API std::error_code RemoveNativeNameIn(int folder, const char* name);
// Sets the permission bits (07777) of the open file.
QELCORE_API std::error_code SetPermissions(int descriptor, unsigned permissions);

// Waits until the caller holds an exclusive advisory lock on the open file:
// no other open file description, in this process or another, holds one at
// the same time. The lock goes with the descriptor's last close, also when
// the process ends. Not guaranteed on file systems without locks.
QELCORE_API std::error_code LockExclusive(int descriptor);
// The same without waiting: std::errc::operation_would_block when another
// holder has the lock.
QELCORE_API std::error_code TryLockExclusive(int descriptor);
// Releases a lock that LockExclusive or TryLockExclusive took.
QELCORE_API void Unlock(int descriptor) noexcept;

// Forces what was written through `descriptor` (a file or a folder's entries)
// to the disk.
QELCORE_API std::error_code SyncToDisk(int descriptor);
// Moves the position of the open file to `offset` bytes from its start, from
// where it stands, or from its end, and returns the new position from the
// start; -1 with `error` set on failure.
enum class SeekFrom { kStart, kCurrent, kEnd };
QELCORE_API std::int64_t Seek(int descriptor, std::int64_t offset, SeekFrom from, std::error_code& error) noexcept;
// Cuts the open file short, or extends it with zero bytes, to `length` bytes,
// retrying after interruptions.
QELCORE_API std::error_code SetLength(int descriptor, std::int64_t length);

// Names of files, in the file system's bytes (see OpenNativeFile).
//
// Makes a new file, open for reading and writing with permissions 0600 and a
// name no other file has: `nativeTemplate` ends in "XXXXXX", which is
// replaced by the characters chosen. On failure the descriptor is empty,
// `error` says why and `nativeTemplate` is unspecified.
QELCORE_API ScopedDescriptor MakeUniqueNativeFile(std::string& nativeTemplate, std::error_code& error);
// Gives the file named `existing` the further name `added`; fails with
// std::errc::file_exists when anything is named `added` already.
QELCORE_API std::error_code AddNativeName(const char* existing, const char* added);
// Moves the file `source` to `target` in one step, as a rename does, but fails
// with std::errc::file_exists, leaving both as they were, when anything is
// named `target`. Where the file system cannot refuse a replacing rename, the
// file gets the name `target` (AddNativeName) and then loses `source`;
// `oldNameLeft` says whether a failure came after the first of those steps,
// so the file is under both names.
QELCORE_API std::error_code MoveNativeWithoutReplacing(const char* source, const char* target, bool& oldNameLeft);

}  // namespace qelcore::os
