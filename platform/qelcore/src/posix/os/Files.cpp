#include <qelcore/os/Files.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qelcore/filesupport/NativePath.h>

namespace qelcore::os {
std::error_code LastError() noexcept { return {errno, std::system_category()}; }

std::optional<UTF8String> NativeName(const UString& path, std::error_code& error) {
  // A NUL would cut the name short and so name another file.
  if (path.find(u'\0') != UString::npos) {
    error = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  std::optional<UTF8String> native = filesupport::NativeBytesOfPath(path);
  if (!native) error = std::make_error_code(std::errc::illegal_byte_sequence);
  return native;
}

namespace {

// Opening is on the hot path of the encoding log (one open per record), so
// every form inlines this rather than call another.
inline ScopedDescriptor Open(int folder, const char* name, int flags, int mode, std::error_code& error) {
  int descriptor;
  do {
    descriptor = ::openat(folder, name, flags | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  error = descriptor < 0 ? LastError() : std::error_code();
  return ScopedDescriptor(descriptor);
}

}  // namespace

ScopedDescriptor OpenNativeFile(const char* nativePath, int flags, int mode, std::error_code& error) {
  return Open(AT_FDCWD, nativePath, flags, mode, error);
}

ScopedDescriptor OpenNativeFileIn(int folder, const char* name, int flags, int mode, std::error_code& error) {
  return Open(folder, name, flags, mode, error);
}

ScopedDescriptor Duplicate(int descriptor, std::error_code& error) {
  const int duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  error = duplicate < 0 ? LastError() : std::error_code();
  return ScopedDescriptor(duplicate);
}

std::error_code Close(ScopedDescriptor& descriptor) {
  // No retry after EINTR: Linux frees the descriptor even then.
  return ::close(descriptor.Release()) != 0 ? LastError() : std::error_code();
}

ScopedDescriptor OpenFile(const UString& path, int flags, int mode, std::error_code& error) {
  const std::optional<UTF8String> native = NativeName(path, error);
  if (!native) return ScopedDescriptor();
  return OpenNativeFile(native->c_str(), flags, mode, error);
}

namespace {

// Whether the open `descriptor` is a regular file; false with `error` set when
// that cannot be found out.
bool IsRegularFile(int descriptor, std::error_code& error) {
  // Asking for the type alone costs a fraction of a full status, which
  // matters on paths that open a file for every record.
  struct statx status {};
  if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_TYPE, &status) == 0) return S_ISREG(status.stx_mode);
  error = LastError();
  return false;
}

}  // namespace

ScopedDescriptor OpenRegularNativeFile(const char* nativePath, int flags, int mode, std::error_code& error,
                                       bool& notRegular) {
  notRegular = false;
  ScopedDescriptor descriptor = Open(AT_FDCWD, nativePath, flags | O_NONBLOCK, mode, error);
  if (!descriptor.IsOpen() || IsRegularFile(descriptor.Get(), error)) return descriptor;
  descriptor.Reset();
  if (!error) {
    notRegular = true;
    error = std::make_error_code(std::errc::invalid_argument);
  }
  return descriptor;
}

bool IsTerminal(int descriptor) noexcept { return ::isatty(descriptor) == 1; }

std::error_code ReadWholeFile(const UString& path, FileBytes& bytes) {
  std::error_code error;
  const ScopedDescriptor file = OpenFile(path, O_RDONLY, 0, error);
  if (!file.IsOpen()) return error;
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return LastError();
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  // The size is a hint: read until the end, so a file that grows or shrinks
  // meanwhile is still read whole.
  std::size_t capacity = static_cast<std::size_t>(status.st_size) + 1;
  bytes.data.reset(new char[capacity]);
  bytes.size = 0;
  for (;;) {
    if (bytes.size == capacity) {
      capacity *= 2;
      std::unique_ptr<char[]> larger(new char[capacity]);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
    }
    std::size_t count = 0;
    if (const std::error_code error = ReadSome(file.Get(), bytes.data.get() + bytes.size, capacity - bytes.size, count))
      return error;
    if (count == 0) return {};
    bytes.size += count;
  }
}

std::error_code ReadSome(int descriptor, void* data, std::size_t capacity, std::size_t& count) noexcept {
  ssize_t read;
  do {
    read = ::read(descriptor, data, capacity);
  } while (read < 0 && errno == EINTR);
  count = read < 0 ? 0 : static_cast<std::size_t>(read);
  return read < 0 ? LastError() : std::error_code();
}

std::error_code ReadExactly(int descriptor, void* data, std::size_t size) {
  auto* const bytes = static_cast<char*>(data);
  for (std::size_t done = 0, count = 0; done < size; done += count) {
    if (const std::error_code error = ReadSome(descriptor, bytes + done, size - done, count)) return error;
    if (count == 0) return std::make_error_code(std::errc::io_error);
  }
  return {};
}

std::error_code WriteAll(int descriptor, const void* data, std::size_t size) noexcept {
  iovec piece{const_cast<void*>(data), size};
  return WriteAll(descriptor, std::span<iovec>(&piece, 1));
}

std::error_code WriteAll(int descriptor, std::span<iovec> pieces) noexcept {
  while (!pieces.empty()) {
    if (pieces.front().iov_len == 0) {
      pieces = pieces.subspan(1);
      continue;
    }
    // One piece goes through write, which the kernel serves faster than a
    // gathered write of one piece. A gathered write takes at most IOV_MAX
    // pieces; the rest go in the next turns.
    const ssize_t written =
        pieces.size() == 1
            ? ::write(descriptor, pieces.front().iov_base, pieces.front().iov_len)
            : ::writev(descriptor, pieces.data(), static_cast<int>(std::min<std::size_t>(pieces.size(), IOV_MAX)));
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    // Move past what was written: whole pieces first, then part of the next.
    auto left = static_cast<std::size_t>(written);
    while (left > 0 && left >= pieces.front().iov_len) {
      left -= pieces.front().iov_len;
      pieces = pieces.subspan(1);
    }
    if (left > 0) {
      pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + left;
      pieces.front().iov_len -= left;
    }
  }
  return {};
}

namespace {

std::optional<Timestamp> TimestampIf(const struct statx& status, unsigned field, const statx_timestamp& stamp) {
  if ((status.stx_mask & field) == 0) return std::nullopt;
  return Timestamp{stamp.tv_sec, stamp.tv_nsec};
}

// The kind of file that the system's `mode` names.
PathKind KindOfMode(unsigned mode) {
  return S_ISREG(mode) ? PathKind::kFile : S_ISDIR(mode) ? PathKind::kDirectory : PathKind::kOther;
}

std::error_code Examine(int folder, const char* path, int flags, FileStatus& status) {
  constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_INO | STATX_SIZE |
                               STATX_MTIME | STATX_CTIME | STATX_BTIME;
  struct statx found {};
  if (::statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, kWanted, &found) != 0) return LastError();
  status.kind = KindOfMode(found.stx_mode);
  status.device = makedev(found.stx_dev_major, found.stx_dev_minor);
  status.inode = found.stx_ino;
  status.size = static_cast<std::int64_t>(found.stx_size);
  status.linkCount = found.stx_nlink;
  status.permissions = found.stx_mode & 07777u;
  status.ownedByCurrentUser = found.stx_uid == ::geteuid();
  status.modification = TimestampIf(found, STATX_MTIME, found.stx_mtime);
  status.change = TimestampIf(found, STATX_CTIME, found.stx_ctime);
  status.birth = TimestampIf(found, STATX_BTIME, found.stx_btime);
  return {};
}

}  // namespace

std::error_code GetFileStatus(const UString& path, Links links, FileStatus& status) {
  std::error_code error;
  const std::optional<UTF8String> native = NativeName(path, error);
  if (!native) return error;
  return Examine(AT_FDCWD, native->c_str(), links == Links::kFollow ? 0 : AT_SYMLINK_NOFOLLOW, status);
}

std::error_code GetFileStatus(int descriptor, FileStatus& status) {
  return Examine(descriptor, "", AT_EMPTY_PATH, status);
}

std::error_code GetNativeFileStatusIn(int folder, const char* name, Links links, FileStatus& status) {
  return Examine(folder, name, links == Links::kFollow ? 0 : AT_SYMLINK_NOFOLLOW, status);
}

std::error_code ForEachEntry(int folder, const std::function<void(const char* name)>& visit) {
  // The listing reads through a descriptor of its own, so the caller's keeps
  // its position and stays open.
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return LastError();
  DIR* const listing = ::fdopendir(listed);
  if (listing == nullptr) {
    const std::error_code error = LastError();
    ::close(listed);
    return error;
  }
  while (const dirent* entry = ::readdir(listing)) visit(entry->d_name);
  ::closedir(listing);
  return {};
}

std::error_code LinkOpenFile(int descriptor, const char* nativePath) {
  const std::string openFile = "/proc/self/fd/" + std::to_string(descriptor);
  if (::linkat(AT_FDCWD, openFile.c_str(), AT_FDCWD, nativePath, AT_SYMLINK_FOLLOW) == 0) return {};
  // Without /proc, naming the descriptor itself needs a privilege.
  if (errno == ENOENT && ::linkat(descriptor, "", AT_FDCWD, nativePath, AT_EMPTY_PATH) == 0) return {};
  return LastError();
}

std::error_code MakeCompleteNativeFile(const char* nativePath, std::span<const std::byte> bytes, int mode) {
  const std::string_view path(nativePath);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string_view::npos ? std::string(".")
                             : slash == 0                    ? std::string("/")
                                                             : std::string(path.substr(0, slash));
  std::error_code error;
  const ScopedDescriptor file = OpenNativeFile(folder.c_str(), O_TMPFILE | O_WRONLY, mode, error);
  if (!file.IsOpen()) return error;
  if ((error = WriteAll(file.Get(), bytes.data(), bytes.size()))) return error;
  return LinkOpenFile(file.Get(), nativePath);
}

std::error_code MoveNativeName(const char* from, const char* to) {
  return ::rename(from, to) != 0 ? LastError() : std::error_code();
}

std::error_code RemoveNativeName(const char* nativePath) { return RemoveNativeNameIn(AT_FDCWD, nativePath); }

std::error_code RemoveNativeNameIn(int folder, const char* name) {
  return ::unlinkat(folder, name, 0) != 0 ? LastError() : std::error_code();
}

std::error_code SetPermissions(int descriptor, unsigned permissions) {
  return ::fchmod(descriptor, static_cast<mode_t>(permissions & 07777u)) != 0 ? LastError() : std::error_code();
}

PathKind GetPathKind(const UString& path) {
  std::error_code error;
  const std::optional<UTF8String> native = NativeName(path, error);
  struct stat info {};
  if (!native || ::stat(native->c_str(), &info) != 0) return PathKind::kMissing;
  return KindOfMode(info.st_mode);
}

std::error_code FollowLinks(const UString& path, UString& resolved) {
  std::error_code error;
  const std::optional<UTF8String> native = NativeName(path, error);
  struct stat info {};
  if (!native || ::lstat(native->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    resolved = path;
    return {};
  }
  // The system follows the chain as it would for an open, relative links
  // against their own folders, and counts the links it follows.
  const std::unique_ptr<char, decltype(&::free)> target(::realpath(native->c_str(), nullptr), &::free);
  if (!target) return LastError();
  resolved = filesupport::PathFromNativeBytes(target.get());
  return {};
}

namespace {

// Makes the folder `nativePath` and the missing ones above it; see MakeFolders.
std::error_code MakeNativeFolders(const std::string& nativePath, bool& made) {
  made = false;
  if (::mkdir(nativePath.c_str(), 0777) == 0) {
    made = true;
    return {};
  }
  if (errno == ENOENT) {
    // A folder above is missing: make it, then this one. The parent is the
    // path up to its last separator, trailing separators left aside.
    std::string_view parent(nativePath);
    while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
    const std::size_t separator = parent.rfind('/');
    if (separator == std::string_view::npos) return LastError();
    bool parentMade = false;
    if (std::error_code error =
            MakeNativeFolders(std::string(parent.substr(0, separator == 0 ? 1 : separator)), parentMade))
      return error;
    if (::mkdir(nativePath.c_str(), 0777) == 0) {
      made = true;
      return {};
    }
  }
  if (errno != EEXIST) return LastError();
  // Something is there already, perhaps made meanwhile: fine if a folder.
  const std::error_code exists = LastError();
  struct stat info {};
  if (::stat(nativePath.c_str(), &info) != 0) return exists;
  return S_ISDIR(info.st_mode) ? std::error_code() : std::make_error_code(std::errc::not_a_directory);
}

}  // namespace

std::error_code MakeFolders(const UString& path, bool& made) {
  made = false;
  if (path.empty()) return std::make_error_code(std::errc::invalid_argument);
  std::error_code error;
  const std::optional<UTF8String> native = NativeName(path, error);
  if (!native) return error;
  return MakeNativeFolders(std::string(native->data(), native->size()), made);
}

Pipe MakePipe(std::error_code& error) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = LastError();
    return {};
  }
  error.clear();
  return {ScopedDescriptor(ends[0]), ScopedDescriptor(ends[1])};
}

std::error_code WaitForReadable(std::span<ReadWait> waits, int timeoutMs) {
  constexpr std::size_t kMostOnStack = 8;
  pollfd onStack[kMostOnStack];
  std::vector<pollfd> onHeap;
  pollfd* const polled = waits.size() <= kMostOnStack ? onStack : (onHeap.resize(waits.size()), onHeap.data());
  for (std::size_t i = 0; i < waits.size(); ++i) polled[i] = {waits[i].descriptor, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(polled, static_cast<nfds_t>(waits.size()), timeoutMs);
  } while (ready < 0 && errno == EINTR);
  const std::error_code error = ready < 0 ? LastError() : std::error_code();
  for (std::size_t i = 0; i < waits.size(); ++i) {
    const short found = ready > 0 ? polled[i].revents : 0;
    waits[i].state = (found & POLLIN) != 0 ? ReadState::kReadable
                     : found != 0          ? ReadState::kHungUp
                                           : ReadState::kNothing;
  }
  return error;
}

bool NativeEntryExists(const char* nativePath) noexcept {
  struct stat info {};
  return ::lstat(nativePath, &info) == 0;
}

std::error_code LockExclusive(int descriptor) {
  int locked;
  while ((locked = ::flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return locked != 0 ? LastError() : std::error_code();
}

std::error_code TryLockExclusive(int descriptor) {
  int locked;
  while ((locked = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return locked != 0 ? LastError() : std::error_code();
}

void Unlock(int descriptor) noexcept { ::flock(descriptor, LOCK_UN); }

std::error_code SyncToDisk(int descriptor) { return ::fsync(descriptor) != 0 ? LastError() : std::error_code(); }

std::int64_t Seek(int descriptor, std::int64_t offset, SeekFrom from, std::error_code& error) noexcept {
  const int whence = from == SeekFrom::kStart ? SEEK_SET : from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(descriptor, static_cast<off_t>(offset), whence);
  error = position < 0 ? LastError() : std::error_code();
  return position;
}

std::error_code SetLength(int descriptor, std::int64_t length) {
  int result;
  while ((result = ::ftruncate(descriptor, static_cast<off_t>(length))) != 0 && errno == EINTR) {
  }
  return result != 0 ? LastError() : std::error_code();
}

ScopedDescriptor MakeUniqueNativeFile(std::string& nativeTemplate, std::error_code& error) {
  ScopedDescriptor file(::mkostemp(nativeTemplate.data(), O_CLOEXEC));
  if (!file.IsOpen()) error = LastError();
  return file;
}

std::error_code AddNativeName(const char* existing, const char* added) {
  return ::link(existing, added) == 0 ? std::error_code() : LastError();
}

std::error_code MoveNativeWithoutReplacing(const char* source, const char* target, bool& oldNameLeft) {
  oldNameLeft = false;
  if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return {};
  // EINVAL: a file system that cannot refuse to replace in a rename.
  if (errno != EINVAL && errno != ENOSYS) return LastError();
  if (std::error_code error = AddNativeName(source, target)) return error;
  std::error_code error = RemoveNativeName(source);
  oldNameLeft = static_cast<bool>(error);
  return error;
}

}  // namespace qelcore::os
