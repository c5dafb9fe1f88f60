#include <qelcore/os/Files.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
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

static_assert(kMostPiecesGathered <= IOV_MAX);

std::error_code LastError() noexcept { return {errno, std::system_category()}; }

Expected<NativeName> ToNativeName(const UString& path) {
  // A NUL would cut the name short and so name another file.
  if (path.find(u'\0') != UString::npos) return std::errc::invalid_argument;
  std::optional<UTF8String> native = filesupport::NativeBytesOfPath(path);
  if (!native) return std::errc::illegal_byte_sequence;
  return NativeName(native->data(), native->size());
}

namespace {

int Descriptor(FileRef file) noexcept { return static_cast<int>(file.Native()); }

FileHandle Adopt(int descriptor) noexcept { return FileHandle::Adopt(descriptor); }

constexpr mode_t ModeOf(Permissions permissions) noexcept { return permissions == Permissions::kPrivate ? 0600 : 0666; }

// The system's open flags for `options`; the file is always closed on exec.
constexpr int FlagsOf(const OpenOptions& options) noexcept {
  int flags = O_CLOEXEC;
  switch (options.access) {
    case Access::kRead:
      flags |= O_RDONLY;
      break;
    case Access::kWrite:
      flags |= O_WRONLY;
      break;
    case Access::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  switch (options.disposition) {
    case Disposition::kOpenExisting:
      break;
    case Disposition::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case Disposition::kCreateOrOpen:
      flags |= O_CREAT;
      break;
    case Disposition::kCreateOrTruncate:
      flags |= O_CREAT | O_TRUNC;
      break;
  }
  if (Has(options.flags, OpenFlags::kAppend)) flags |= O_APPEND;
  if (Has(options.flags, OpenFlags::kDoNotFollowLink)) flags |= O_NOFOLLOW;
  if (Has(options.flags, OpenFlags::kFolderOnly)) flags |= O_DIRECTORY;
  // A regular file never waits at its open, so asking not to changes
  // nothing for one; it keeps a FIFO without a reader from holding the
  // open up.
  if (Has(options.flags, OpenFlags::kNeverWait) || Has(options.flags, OpenFlags::kRegularFileOnly)) flags |= O_NONBLOCK;
  return flags;
}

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

// Opening is on the hot path of the encoding log (one open per record), so
// every form inlines this rather than call another.
inline Expected<FileHandle> Open(int folder, const char* name, const OpenOptions& options) {
  int descriptor;
  do {
    descriptor = ::openat(folder, name, FlagsOf(options), ModeOf(options.permissions));
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return LastError();
  FileHandle file = Adopt(descriptor);
  if (Has(options.flags, OpenFlags::kRegularFileOnly)) {
    std::error_code error;
    if (!IsRegularFile(descriptor, error)) return error ? error : make_error_code(FileError::kNotRegularFile);
  }
  return file;
}

}  // namespace

Expected<FileHandle> OpenFile(const NativeName& name, OpenOptions options) {
  return Open(AT_FDCWD, name.c_str(), options);
}

Expected<FileHandle> OpenFileIn(FileRef folder, const NativeName& name, OpenOptions options) {
  return Open(Descriptor(folder), name.c_str(), options);
}

Expected<FileHandle> OpenFile(const UString& path, OpenOptions options) {
  Expected<NativeName> native = ToNativeName(path);
  if (!native) return native.error();
  return Open(AT_FDCWD, native->c_str(), options);
}

Expected<FileHandle> Duplicate(FileRef file) {
  const int duplicate = ::fcntl(Descriptor(file), F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) return LastError();
  return Adopt(duplicate);
}

std::error_code Close(FileHandle& file) {
  // No retry after EINTR: Linux frees the descriptor even then.
  return ::close(static_cast<int>(file.Release())) != 0 ? LastError() : std::error_code();
}

bool IsTerminal(FileRef file) noexcept { return ::isatty(Descriptor(file)) == 1; }

Expected<FileBytes> ReadWholeFile(const UString& path) {
  const Expected<FileHandle> file = OpenFile(path, {});
  if (!file) return file.error();
  struct stat status {};
  if (::fstat(Descriptor(*file), &status) != 0) return LastError();
  if (S_ISDIR(status.st_mode)) return std::errc::is_a_directory;
  // The size is a hint: read until the end, so a file that grows or shrinks
  // meanwhile is still read whole.
  std::size_t capacity = static_cast<std::size_t>(status.st_size) + 1;
  FileBytes bytes;
  bytes.data.reset(new char[capacity]);
  for (;;) {
    if (bytes.size == capacity) {
      capacity *= 2;
      std::unique_ptr<char[]> larger(new char[capacity]);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
    }
    const Expected<std::size_t> count = ReadSome(*file, bytes.data.get() + bytes.size, capacity - bytes.size);
    if (!count) return count.error();
    if (*count == 0) return bytes;
    bytes.size += *count;
  }
}

Expected<std::size_t> ReadSome(FileRef file, void* data, std::size_t capacity) noexcept {
  ssize_t read;
  do {
    read = ::read(Descriptor(file), data, capacity);
  } while (read < 0 && errno == EINTR);
  if (read < 0) return LastError();
  return static_cast<std::size_t>(read);
}

std::error_code ReadExactly(FileRef file, void* data, std::size_t size) {
  auto* const bytes = static_cast<char*>(data);
  for (std::size_t done = 0; done < size;) {
    const Expected<std::size_t> count = ReadSome(file, bytes + done, size - done);
    if (!count) return count.error();
    if (*count == 0) return std::make_error_code(std::errc::io_error);
    done += *count;
  }
  return {};
}

std::error_code WriteAll(FileRef file, const void* data, std::size_t size) noexcept {
  const std::span<const std::byte> piece(static_cast<const std::byte*>(data), size);
  return WriteAll(file, std::span(&piece, 1));
}

std::error_code WriteAll(FileRef file, std::span<const std::span<const std::byte>> pieces) noexcept {
  const int descriptor = Descriptor(file);
  // The pieces of the next gathered write, in the system's form; the first
  // one may start inside its piece after a short write.
  iovec gathered[kMostPiecesGathered];
  std::size_t skip = 0;  // bytes of the first piece written already
  while (!pieces.empty()) {
    if (pieces.front().size() == skip) {
      pieces = pieces.subspan(1);
      skip = 0;
      continue;
    }
    ssize_t written;
    if (pieces.size() == 1) {
      // One piece goes through write, which the kernel serves faster than a
      // gathered write of one piece.
      written = ::write(descriptor, pieces.front().data() + skip, pieces.front().size() - skip);
    } else {
      // A gathered write takes at most IOV_MAX pieces; the rest go in the
      // next turns.
      const std::size_t count = std::min(pieces.size(), kMostPiecesGathered);
      for (std::size_t i = 0; i < count; ++i)
        gathered[i] = {const_cast<std::byte*>(pieces[i].data()), pieces[i].size()};
      gathered[0].iov_base = static_cast<std::byte*>(gathered[0].iov_base) + skip;
      gathered[0].iov_len -= skip;
      written = ::writev(descriptor, gathered, static_cast<int>(count));
    }
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    // Move past what was written: whole pieces first, then part of the next.
    auto left = static_cast<std::size_t>(written) + skip;
    skip = 0;
    while (!pieces.empty() && left >= pieces.front().size()) {
      left -= pieces.front().size();
      pieces = pieces.subspan(1);
    }
    skip = left;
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

Expected<FileStatus> Examine(int folder, const char* path, int flags) {
  constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_INO | STATX_SIZE |
                               STATX_MTIME | STATX_CTIME | STATX_BTIME;
  struct statx found {};
  if (::statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, kWanted, &found) != 0) return LastError();
  FileStatus status;
  status.kind = KindOfMode(found.stx_mode);
  status.device = makedev(found.stx_dev_major, found.stx_dev_minor);
  status.inode = found.stx_ino;
  status.size = static_cast<std::int64_t>(found.stx_size);
  status.linkCount = found.stx_nlink;
  status.permissions = found.stx_mode & 07777u;
  status.ownedByCurrentUser = found.stx_uid == ::geteuid();
  status.othersHaveAccess = (found.stx_mode & (S_IRWXG | S_IRWXO)) != 0;
  status.modification = TimestampIf(found, STATX_MTIME, found.stx_mtime);
  status.change = TimestampIf(found, STATX_CTIME, found.stx_ctime);
  status.birth = TimestampIf(found, STATX_BTIME, found.stx_btime);
  return status;
}

constexpr int LinkFlags(Links links) { return links == Links::kFollow ? 0 : AT_SYMLINK_NOFOLLOW; }

}  // namespace

Expected<FileStatus> GetFileStatus(const UString& path, Links links) {
  const Expected<NativeName> native = ToNativeName(path);
  if (!native) return native.error();
  return Examine(AT_FDCWD, native->c_str(), LinkFlags(links));
}

Expected<FileStatus> GetFileStatus(FileRef file) { return Examine(Descriptor(file), "", AT_EMPTY_PATH); }

Expected<FileStatus> GetFileStatusIn(FileRef folder, const NativeName& name, Links links) {
  return Examine(Descriptor(folder), name.c_str(), LinkFlags(links));
}

std::error_code ForEachEntry(FileRef folder, const std::function<void(const NativeName& name)>& visit) {
  // The listing reads through a descriptor of its own, so the caller's keeps
  // its position and stays open.
  const int listed = ::openat(Descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return LastError();
  DIR* const listing = ::fdopendir(listed);
  if (listing == nullptr) {
    const std::error_code error = LastError();
    ::close(listed);
    return error;
  }
  NativeName name;
  while (const dirent* entry = ::readdir(listing)) {
    name.assign(entry->d_name);
    visit(name);
  }
  ::closedir(listing);
  return {};
}

Expected<FileHandle> MakeUnnamedFile(const NativeName& folder) {
  int descriptor;
  do {
    descriptor = ::openat(AT_FDCWD, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, ModeOf(Permissions::kShared));
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return LastError();
  return Adopt(descriptor);
}

std::error_code LinkOpenFile(FileRef file, const NativeName& name) {
  const std::string openFile = "/proc/self/fd/" + std::to_string(Descriptor(file));
  if (::linkat(AT_FDCWD, openFile.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
  // Without /proc, naming the descriptor itself needs a privilege.
  if (errno == ENOENT && ::linkat(Descriptor(file), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return {};
  return LastError();
}

std::error_code MakeCompleteFile(const NativeName& name, std::span<const std::byte> bytes) {
  const std::string_view path(name);
  const std::size_t slash = path.rfind('/');
  const NativeName folder = slash == std::string_view::npos ? NativeName(".")
                            : slash == 0                    ? NativeName("/")
                                                            : NativeName(path.substr(0, slash));
  const Expected<FileHandle> file = MakeUnnamedFile(folder);
  if (!file) return file.error();
  if (std::error_code error = WriteAll(*file, bytes.data(), bytes.size())) return error;
  return LinkOpenFile(*file, name);
}

std::error_code MoveName(const NativeName& from, const NativeName& to) {
  return ::rename(from.c_str(), to.c_str()) != 0 ? LastError() : std::error_code();
}

std::error_code RemoveName(const NativeName& name) {
  return ::unlink(name.c_str()) != 0 ? LastError() : std::error_code();
}

std::error_code RemoveNameIn(FileRef folder, const NativeName& name) {
  return ::unlinkat(Descriptor(folder), name.c_str(), 0) != 0 ? LastError() : std::error_code();
}

std::error_code SetPermissions(FileRef file, unsigned bits) {
  return ::fchmod(Descriptor(file), static_cast<mode_t>(bits & 07777u)) != 0 ? LastError() : std::error_code();
}

std::error_code SetPermissions(FileRef file, Permissions permissions) {
  return SetPermissions(file, static_cast<unsigned>(ModeOf(permissions)));
}

Expected<PathKind> GetPathKind(const UString& path) {
  const Expected<NativeName> native = ToNativeName(path);
  // A path with no native form names no file.
  if (!native) return PathKind::kMissing;
  struct stat info {};
  if (::stat(native->c_str(), &info) == 0) return KindOfMode(info.st_mode);
  if (errno == ENOENT || errno == ENOTDIR) return PathKind::kMissing;
  return LastError();
}

Expected<UString> FollowLinks(const UString& path) {
  const Expected<NativeName> native = ToNativeName(path);
  struct stat info {};
  if (!native || ::lstat(native->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  // The system follows the chain as it would for an open, relative links
  // against their own folders, and counts the links it follows.
  const std::unique_ptr<char, decltype(&::free)> target(::realpath(native->c_str(), nullptr), &::free);
  if (!target) return LastError();
  return filesupport::PathFromNativeBytes(target.get());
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

Expected<bool> MakeFolders(const UString& path) {
  if (path.empty()) return std::errc::invalid_argument;
  const Expected<NativeName> native = ToNativeName(path);
  if (!native) return native.error();
  bool made = false;
  if (std::error_code error = MakeNativeFolders(*native, made)) return error;
  return made;
}

Expected<Pipe> MakePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return LastError();
  return Pipe{Adopt(ends[0]), Adopt(ends[1])};
}

std::error_code WaitForReadable(std::span<ReadWait> waits, int timeoutMs) {
  constexpr std::size_t kMostOnStack = 8;
  pollfd onStack[kMostOnStack];
  std::vector<pollfd> onHeap;
  pollfd* const polled = waits.size() <= kMostOnStack ? onStack : (onHeap.resize(waits.size()), onHeap.data());
  for (std::size_t i = 0; i < waits.size(); ++i) polled[i] = {Descriptor(waits[i].file), POLLIN, 0};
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

bool EntryExists(const NativeName& name) noexcept {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0;
}

std::error_code LockExclusive(FileRef file) {
  int locked;
  while ((locked = ::flock(Descriptor(file), LOCK_EX)) != 0 && errno == EINTR) {
  }
  return locked != 0 ? LastError() : std::error_code();
}

std::error_code TryLockExclusive(FileRef file) {
  int locked;
  while ((locked = ::flock(Descriptor(file), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return locked != 0 ? LastError() : std::error_code();
}

void Unlock(FileRef file) noexcept { ::flock(Descriptor(file), LOCK_UN); }

std::error_code SyncToDisk(FileRef file) { return ::fsync(Descriptor(file)) != 0 ? LastError() : std::error_code(); }

Expected<std::int64_t> Seek(FileRef file, std::int64_t offset, SeekFrom from) noexcept {
  const int whence = from == SeekFrom::kStart ? SEEK_SET : from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(Descriptor(file), static_cast<off_t>(offset), whence);
  if (position < 0) return LastError();
  return static_cast<std::int64_t>(position);
}

std::error_code SetLength(FileRef file, std::int64_t length) {
  int result;
  while ((result = ::ftruncate(Descriptor(file), static_cast<off_t>(length))) != 0 && errno == EINTR) {
  }
  return result != 0 ? LastError() : std::error_code();
}

Expected<FileHandle> MakeUniqueFile(NativeName& nameTemplate) {
  const int descriptor = ::mkostemp(nameTemplate.data(), O_CLOEXEC);
  if (descriptor < 0) return LastError();
  return Adopt(descriptor);
}

std::error_code AddName(const NativeName& existing, const NativeName& added) {
  return ::link(existing.c_str(), added.c_str()) == 0 ? std::error_code() : LastError();
}

std::error_code MoveWithoutReplacing(const NativeName& source, const NativeName& target, bool& oldNameLeft) {
  oldNameLeft = false;
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL: a file system that cannot refuse to replace in a rename.
  if (errno != EINVAL && errno != ENOSYS) return LastError();
  if (std::error_code error = AddName(source, target)) return error;
  std::error_code error = RemoveName(source);
  oldNameLeft = static_cast<bool>(error);
  return error;
}

}  // namespace qelcore::os
