#pragma once

// The operating system's file calls, for every layer of the application: no
// other code calls open, read, write or stat itself. Each function is a thin
// wrapper that retries after interruptions and returns the system's reason on
// failure: a plain std::error_code where nothing else comes back, an
// Expected (Expected.h) where a value does. Open files are FileHandles and
// FileRefs (FileHandle.h). Paths are UStrings named as
// qelcore/filesupport/NativePath.h says, which also says which paths have no
// form in the file system's names: such a path names no file, so examining
// it finds nothing and opening, making or moving it fails (ToNativeName says
// with which error). Callers that build names of their own pass NativeNames
// (NativeName.h). All functions may be called from any thread. A port to
// another system replaces their definitions (src/posix/os/ here).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include <qelcore/Export.h>
#include <qelcore/UString.h>
#include <qelcore/os/Expected.h>
#include <qelcore/os/FileError.h>
#include <qelcore/os/FileHandle.h>
#include <qelcore/os/NativeName.h>

namespace qelcore::os {

// The error that the last failed system call left behind.
QELCORE_API std::error_code LastError() noexcept;

// The name by which the file system knows `path`, or, when it has none,
// std::errc::illegal_byte_sequence (see NativePath.h), or
// std::errc::invalid_argument for a path that holds a NUL, which no name
// does.
QELCORE_API Expected<NativeName> ToNativeName(const UString& path);

// How a file is opened.
enum class Access { kRead, kWrite, kReadWrite };
// What an open does with what is at the name, or with nothing there.
enum class Disposition {
  kOpenExisting,      // a missing file fails (no_such_file_or_directory)
  kCreateNew,         // anything at the name fails (file_exists)
  kCreateOrOpen,      // a file there is kept as it is
  kCreateOrTruncate,  // a file there is emptied
};
// Further conditions of an open, as a set.
enum class OpenFlags : unsigned {
  kNone = 0,
  kAppend = 1u << 0,           // every write goes to the end as it is then
  kDoNotFollowLink = 1u << 1,  // a final symbolic link fails the open
  kFolderOnly = 1u << 2,       // anything but a folder fails (not_a_directory)
  kNeverWait = 1u << 3,        // the open never waits (for a FIFO's reader, say)
  // Keeps the file only when it is a regular one: anything else fails with
  // FileError::kNotRegularFile (a case of std::errc::invalid_argument, see
  // FileError.h), after an open that never waits.
  kRegularFileOnly = 1u << 4,
};
constexpr OpenFlags operator|(OpenFlags a, OpenFlags b) noexcept {
  return static_cast<OpenFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(OpenFlags set, OpenFlags flag) noexcept {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}
// Who may use a file that an open (or SetPermissions) makes.
enum class Permissions {
  kShared,   // everyone may read and write, less what the process's umask takes
  kPrivate,  // the user alone may read and write
};
struct OpenOptions {
  Access access = Access::kRead;
  Disposition disposition = Disposition::kOpenExisting;
  OpenFlags flags = OpenFlags::kNone;
  Permissions permissions = Permissions::kShared;  // of a file the open makes
};

// Opens the file at `path` (or named `name`; or `name` inside the open
// `folder`, which stays the one looked in even when it is moved meanwhile) as
// `options` say. The file is not inherited by programs the process starts.
// Retries after interruptions.
QELCORE_API Expected<FileHandle> OpenFile(const UString& path, OpenOptions options);
QELCORE_API Expected<FileHandle> OpenFile(const NativeName& name, OpenOptions options);
QELCORE_API Expected<FileHandle> OpenFileIn(FileRef folder, const NativeName& name, OpenOptions options);

// A second handle of the same open file (sharing its position and its locks).
QELCORE_API Expected<FileHandle> Duplicate(FileRef file);
// Closes `file` and returns the error the close reports (a deferred write
// error, say); the handle is empty either way.
[[nodiscard]] QELCORE_API std::error_code Close(FileHandle& file);

// Whether the open `file` is a terminal; false for any other file, an empty
// reference included.
QELCORE_API bool IsTerminal(FileRef file) noexcept;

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
// std::errc::is_a_directory.
QELCORE_API Expected<FileBytes> ReadWholeFile(const UString& path);
// Reads what `file` has, up to `capacity` bytes, retrying after
// interruptions: the count read, 0 at the end of the data. Async-signal-safe.
QELCORE_API Expected<std::size_t> ReadSome(FileRef file, void* data, std::size_t capacity) noexcept;
// Reads exactly `size` bytes from `file`; an end of file before them fails
// with std::errc::io_error.
[[nodiscard]] QELCORE_API std::error_code ReadExactly(FileRef file, void* data, std::size_t size);

// Writes all `size` bytes to `file`, retrying after interruptions and short
// writes. Returns the error of the call that failed. Async-signal-safe.
[[nodiscard]] QELCORE_API std::error_code WriteAll(FileRef file, const void* data, std::size_t size) noexcept;
// The same for `pieces`, one after another, gathered into as few calls as the
// system allows (up to kMostPiecesGathered pieces of at most
// kMostBytesGathered bytes together in one call).
inline constexpr std::size_t kMostPiecesGathered = 1024;
inline constexpr std::size_t kMostBytesGathered = 0x7ffff000;
[[nodiscard]] QELCORE_API std::error_code WriteAll(FileRef file,
                                                   std::span<const std::span<const std::byte>> pieces) noexcept;

enum class PathKind { kMissing, kFile, kDirectory, kOther };

// What the path names, following symbolic links: kMissing when no file is
// there (a dangling link and a path with no native form included), or the
// system's reason when the path cannot be examined (no search permission, a
// loop of links). Callers that take such a path for a missing one say so.
QELCORE_API Expected<PathKind> GetPathKind(const UString& path);

// The file that `path` leads to when it names a symbolic link: the end of
// its chain of links, each relative link read against the folder that holds
// it, as an absolute path in which no folder is a link either. When `path` is
// no link (a file, a folder, nothing at all, or a path that cannot be
// examined, one with no native form included) it is `path` itself, so that
// what the caller does next fails as it would have. For a link, fails with
// std::errc::no_such_file_or_directory when the chain ends at a name that no
// file has (a dangling link), with std::errc::too_many_symbolic_link_levels
// when it runs in a loop (or is longer than the system follows), or with the
// system's reason.
QELCORE_API Expected<UString> FollowLinks(const UString& path);

// Makes the folder `path`, and first every missing folder above it, with
// permissions for everyone less the process's umask; says whether this call
// made `path` itself. A folder already there is fine (symbolic links are
// followed). Anything else in the way fails: a file at `path` or above it
// with std::errc::not_a_directory, a dangling link at `path` with
// std::errc::file_exists; an empty path with std::errc::invalid_argument.
// Otherwise fails with the system's error, with the folders made so far left
// in place.
QELCORE_API Expected<bool> MakeFolders(const UString& path);

// Whether the file system has an entry named `name`, without following a
// final symbolic link: a dangling link is an entry too. False when it cannot
// tell. One system call, for callers that ask of many names they build
// themselves (the output-name search).
QELCORE_API bool EntryExists(const NativeName& name) noexcept;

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
  std::uint64_t linkCount = 0;  // 0 once the last name is removed
  // The permission bits as the system counts them, to show and to carry
  // over to another file (SetPermissions); see also the two below.
  unsigned permissions = 0;
  bool ownedByCurrentUser = false;        // by the effective user
  bool othersHaveAccess = false;          // users but the owner may use it
  std::optional<Timestamp> modification;  // each one nothing when the
  std::optional<Timestamp> change;        // file system does not keep it
  std::optional<Timestamp> birth;
};

enum class Links { kFollow, kDoNotFollow };

// Examines the file at `path` (the link itself with Links::kDoNotFollow), the
// open `file`, or `name` inside the open `folder`.
QELCORE_API Expected<FileStatus> GetFileStatus(const UString& path, Links links);
QELCORE_API Expected<FileStatus> GetFileStatus(FileRef file);
QELCORE_API Expected<FileStatus> GetFileStatusIn(FileRef folder, const NativeName& name, Links links);

// Calls `visit` with the name of every entry of the open `folder` ("." and
// ".." included), in the system's order; the folder's position is not moved.
// Entries made or removed meanwhile may or may not be seen.
[[nodiscard]] QELCORE_API std::error_code ForEachEntry(FileRef folder,
                                                       const std::function<void(const NativeName& name)>& visit);

// The two ends of a new pipe: what is written to writeEnd is read from
// readEnd. Both never wait (a read of an empty pipe, or a write to a full
// one, fails at once with std::errc::operation_would_block) and are not
// inherited by programs the process starts.
struct Pipe {
  FileHandle readEnd;
  FileHandle writeEnd;
};
QELCORE_API Expected<Pipe> MakePipe();

// What WaitForReadable found of one file: nothing yet, something to read (or
// the end of the data), or the file hung up or failed without data to read.
enum class ReadState { kNothing, kReadable, kHungUp };
struct ReadWait {
  FileRef file;
  ReadState state = ReadState::kNothing;
};

// Waits until one of `waits` can be read without blocking or has hung up, or
// until `timeoutMs` milliseconds pass (a negative time-out waits without
// limit; 0 only looks), and sets the state of each. An interruption starts
// the wait again with the whole time-out. Returns the system's error (every
// state then kNothing) or an empty code, also on time-out. Up to eight
// files take no memory; more may throw std::bad_alloc.
[[nodiscard]] QELCORE_API std::error_code WaitForReadable(std::span<ReadWait> waits, int timeoutMs);

// Makes a new file without a name in the open `folder`'s file system, open
// for writing, with Permissions::kShared; LinkOpenFile gives it one. A file
// system that cannot keep a file without a name fails with the system's
// reason (std::errc::not_supported or std::errc::is_a_directory, say).
QELCORE_API Expected<FileHandle> MakeUnnamedFile(const NativeName& folder);
// Gives the open `file`, made without a name (MakeUnnamedFile), the name
// `name`. Fails with std::errc::file_exists when the name is taken.
[[nodiscard]] QELCORE_API std::error_code LinkOpenFile(FileRef file, const NativeName& name);
// Makes the new file `name` holding `bytes`, so that it is never seen
// without them, also by other processes: the bytes are written to a file
// without a name in the same folder (MakeUnnamedFile), which then gets the
// name. Fails with std::errc::file_exists, leaving what is there as it is,
// when anything is named `name` already; several callers racing to make one
// file therefore see exactly one of them succeed. The file gets
// Permissions::kShared. A file system that cannot keep a file without a name
// fails as MakeUnnamedFile does, and nothing is made.
[[nodiscard]] QELCORE_API std::error_code MakeCompleteFile(const NativeName& name, std::span<const std::byte> bytes);
// Moves the entry `from` to `to`, replacing what `to` named, in one step.
[[nodiscard]] QELCORE_API std::error_code MoveName(const NativeName& from, const NativeName& to);
// Removes the name `name`, or `name` inside the open `folder`, of a file
// (not of a folder); the file itself goes with its last name and its last
// open handle.
[[nodiscard]] QELCORE_API std::error_code RemoveName(const NativeName& name);
[[nodiscard]] QELCORE_API std::error_code RemoveNameIn(FileRef folder, const NativeName& name);
// Sets who may use the open file: as `permissions` says, or as the bits a
// FileStatus reported (`bits`, the system's count of permissions).
[[nodiscard]] QELCORE_API std::error_code SetPermissions(FileRef file, Permissions permissions);
[[nodiscard]] QELCORE_API std::error_code SetPermissions(FileRef file, unsigned bits);

// Waits until the caller holds an exclusive advisory lock on the open file:
// no other open file, in this process or another, holds one at the same
// time. The lock goes with the last handle of the open file (Duplicate makes
// more), also when the process ends. Not guaranteed on file systems without
// locks.
[[nodiscard]] QELCORE_API std::error_code LockExclusive(FileRef file);
// The same without waiting: std::errc::operation_would_block when another
// holder has the lock.
[[nodiscard]] QELCORE_API std::error_code TryLockExclusive(FileRef file);
// Releases a lock that LockExclusive or TryLockExclusive took.
QELCORE_API void Unlock(FileRef file) noexcept;

// Forces what was written through `file` (a file or a folder's entries) to
// the disk.
[[nodiscard]] QELCORE_API std::error_code SyncToDisk(FileRef file);
// Moves the position of the open file to `offset` bytes from its start, from
// where it stands, or from its end: the new position from the start.
enum class SeekFrom { kStart, kCurrent, kEnd };
QELCORE_API Expected<std::int64_t> Seek(FileRef file, std::int64_t offset, SeekFrom from) noexcept;
// Cuts the open file short, or extends it with zero bytes, to `length` bytes,
// retrying after interruptions.
[[nodiscard]] QELCORE_API std::error_code SetLength(FileRef file, std::int64_t length);

// Makes a new file, open for reading and writing with Permissions::kPrivate
// and a name no other file has: `nameTemplate` ends in "XXXXXX", which is
// replaced by the characters chosen (unspecified on failure).
QELCORE_API Expected<FileHandle> MakeUniqueFile(NativeName& nameTemplate);
// Gives the file named `existing` the further name `added`; fails with
// std::errc::file_exists when anything is named `added` already.
[[nodiscard]] QELCORE_API std::error_code AddName(const NativeName& existing, const NativeName& added);
// Moves the file `source` to `target` in one step, as a rename does, but fails
// with std::errc::file_exists, leaving both as they were, when anything is
// named `target`. Where the file system cannot refuse a replacing rename, the
// file gets the name `target` (AddName) and then loses `source`;
// `oldNameLeft` says whether a failure came after the first of those steps,
// so the file is under both names.
[[nodiscard]] QELCORE_API std::error_code MoveWithoutReplacing(const NativeName& source, const NativeName& target,
                                                               bool& oldNameLeft);

}  // namespace qelcore::os
