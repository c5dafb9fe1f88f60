/*
 * Finds, checks and if need be makes the user's key file with direct POSIX calls.
 * LoadCredentialKey prepares libsodium and the path, then lets the result of ReadKeyFile decide: a
 * read key is returned, a refused file ends the attempt, and a missing one is made by
 * CreateKeyFile. If the new file loses the race for the name, the winner's file is read with the
 * full set of checks. Errors travel in errno, so it is read or saved before another call can
 * change it.
 */
#include "CredentialKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <qelcore/config/Config.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/utility/Unicode.h>

#include "../PreferencesTrace.h"

namespace OZR::foundation::platform {
namespace {

using qelcore::filesupport::Dir;
using qelcore::filesupport::File;

const char16_t kKeyFileName[] = u"OZRCredentialKey";

// kMissing is the one result that permits making a key. An existing file that fails a check gives
// kRefused and is left as it is.
enum class KeyRead { kRead, kMissing, kRefused };

void TraceKeyFailure(const std::string& path, const std::string& reason) {
  TracePreferencesProblem("credential key '" + path + "' not used: " + reason);
}

// Copied into a string at once, since a later strerror call may overwrite the text it returned.
std::string ErrnoText(int error) { return std::strerror(error); }

// Closes a descriptor when it goes.
class ScopedFd {
 public:
  // Takes ownership of `fd`. A negative value from a failed open is accepted and is not closed.
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The folder of the key: the core layer's preferences folder of this client
// without its version component. Empty when the client has no name yet, so
// that no key is ever put in a folder shared with other applications.
Dir KeyFolder() {
  // Tested before the folder is asked for; the empty Dir is what LoadCredentialKey recognises as
  // "no name yet".
  if (qelcore::config::GetApplicationName().empty()) return Dir();
  const Dir versioned = Dir::PrefDir();
  // Only a versioned folder has a component to remove: ".../Name/7" gives ".../Name", while
  // ".../Name" is already the folder wanted.
  if (qelcore::config::GetClientInternalVersion().empty()) return versioned;
  return File(versioned.FullPath()).Parent();
}

std::string NativePath(const qelcore::UString& path) {
  const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(path);
  return std::string(utf8.data(), utf8.size());
}

// One read may return less than asked: with 32 bytes wanted and 20 received, the next turn asks
// for 12 at offset 20. An interrupted call is repeated; end of file before `size` bytes counts as
// failure.
bool ReadAll(int fd, unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Continues after a partial write from the first byte not yet written, and repeats a call that a
// signal interrupted.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Everything is checked through the one descriptor, so a change of the name between check and read
// cannot swap the file. The contents of `key` count only when the result is kRead.
KeyRead ReadKeyFile(const std::string& path, CredentialKey& key) {
  // O_NOFOLLOW refuses a symbolic link in the last component, and O_CLOEXEC keeps the descriptor
  // out of programs started by exec.
  const ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return KeyRead::kMissing;
    TraceKeyFailure(path, "cannot open it: " + ErrnoText(errno));
    return KeyRead::kRefused;
  }
  struct stat status;
  if (::fstat(fd.get(), &status) != 0) {
    TraceKeyFailure(path, "cannot examine it: " + ErrnoText(errno));
    return KeyRead::kRefused;
  }
  if (!S_ISREG(status.st_mode)) {
    TraceKeyFailure(path, "it is not a regular file");
    return KeyRead::kRefused;
  }
  if (status.st_uid != ::geteuid()) {
    TraceKeyFailure(path, "it belongs to another user");
    return KeyRead::kRefused;
  }
  // For mode 0644 the group and other bits leave 0044, so the file is refused; for 0600 they leave
  // 0.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    // The mask 07777 allows at most four octal digits, which fit here with the NUL.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    TraceKeyFailure(path, std::string("other users have access to it (mode ") + mode + ", must be 0600)");
    return KeyRead::kRefused;
  }
  // A longer file must be caught here, since ReadAll would stop content after 32 bytes.
  if (status.st_size != static_cast<off_t>(CredentialKey::size())) {
    TraceKeyFailure(
        path, "it holds " + std::to_string(status.st_size) + " bytes, not " + std::to_string(CredentialKey::size()));
    return KeyRead::kRefused;
  }
  if (!ReadAll(fd.get(), key.data(), key.size())) {
    TraceKeyFailure(path, "cannot read it");
    return KeyRead::kRefused;
  }
  return KeyRead::kRead;
}

// Forces the new entry of `folder` to disk, so the key outlives a crash.
void SyncFolder(const std::string& folder) {
  // Syncing a file does not by itself cover its directory entry, so the folder is synced too. This
  // is a best effort: the key is usable even if it fails.
  const ScopedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Makes a new key file at `path`, or reads the one that another process made
// first. The temporary file is removed on every path.
bool CreateKeyFile(const Dir& keyFolder, const std::string& path, CredentialKey& key) {
  const std::string folder = NativePath(keyFolder.FullPath());
  try {
    keyFolder.Create();
  } catch (const qelcore::filesupport::dir_exception& error) {
    TraceKeyFailure(path, std::string("cannot make its folder: ") + error.what());
    return false;
  }
  // Made beside the key file because link works only within one file system. mkostemp replaces the
  // six X's in place, so `temporary` then holds the real name.
  std::string temporary = folder + "/.OZRCredentialKey.XXXXXX";
  const ScopedFd fd(::mkostemp(temporary.data(), O_CLOEXEC));  // mode 0600
  if (fd.get() < 0) {
    TraceKeyFailure(path, "cannot make a temporary file beside it: " + ErrnoText(errno));
    return false;
  }
  CredentialKey fresh;
  randombytes_buf(fresh.data(), fresh.size());
  // The && chain stops at the first failure and leaves that call's errno. The sync comes before
  // the link, so the key's name appears only once the contents have been synced.
  const bool written = ::fchmod(fd.get(), S_IRUSR | S_IWUSR) == 0 && WriteAll(fd.get(), fresh.data(), fresh.size()) &&
                       ::fsync(fd.get()) == 0;
  // Both errors are saved before unlink, which may overwrite errno. This one has meaning only when
  // `written` is false.
  const int writeError = errno;
  const int linked = written ? ::link(temporary.c_str(), path.c_str()) : -1;
  const int linkError = errno;
  ::unlink(temporary.c_str());
  if (!written) {
    TraceKeyFailure(path, "cannot write it: " + ErrnoText(writeError));
    return false;
  }
  // Only the process whose link succeeded hands out its fresh bytes; otherwise they are dropped
  // and wiped.
  if (linked == 0) {
    SyncFolder(folder);
    std::memcpy(key.data(), fresh.data(), key.size());
    return true;
  }
  if (linkError != EEXIST) {
    TraceKeyFailure(path, "cannot make it: " + ErrnoText(linkError));
    return false;
  }
  // Another process made the key in the meantime: use that one.
  return ReadKeyFile(path, key) == KeyRead::kRead;
}

}  // namespace

bool CryptoReady() {
  // Both 0 (initialised now) and 1 (initialised earlier) count as ready. The result is computed
  // once and kept, while the trace is repeated on each call after a failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) TracePreferencesProblem("credentials not protected: the crypto library cannot be initialised");
  return ready;
}

bool LoadCredentialKey(CredentialKey& key) {
  // Comes first because making a key draws random bytes from libsodium.
  if (!CryptoReady()) return false;
  const Dir folder = KeyFolder();
  if (folder.FullPath().empty()) {
    TracePreferencesProblem("credential key not available: the client has no name yet");
    return false;
  }
  const std::string path = NativePath(File(folder, kKeyFileName).FullPath());
  switch (ReadKeyFile(path, key)) {
    case KeyRead::kRead:
      return true;
    case KeyRead::kRefused:
      return false;
    case KeyRead::kMissing:
      break;
  }
  return CreateKeyFile(folder, path, key);
}

}  // namespace OZR::foundation::platform
