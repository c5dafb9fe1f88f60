#include <qelcore/filesupport/AtomicFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include <qelcore/filesupport/FileException.h>

#include "posix/PosixFiles.h"

namespace qelcore::filesupport {
namespace {

using posix::LastError;

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int descriptor;
  do {
    descriptor = ::open(path, flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// Six random name characters, as a unique-name template's "XXXXXX" becomes.
std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kAlphabet[pick(generator)];
  return suffix;
}

// The temporary file that will become the target. It is removed when the
// object goes away without Commit() having renamed it into place.
class TemporaryFile {
 public:
  // Creates ".<name>.XXXXXX" in `folder`. The name is made here rather than by
  // mkstemp so that the kernel gives the new file the mode of any plain new
  // file (0666 less the umask); mkstemp would make it 0600.
  TemporaryFile(const std::string& folder, const std::string& name) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      path_ = folder + "/." + name + "." + RandomSuffix();
      descriptor_ = OpenRetrying(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor_ >= 0) {
        openError_.clear();
        return;
      }
      openError_ = LastError();
      if (errno != EEXIST) return;
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!openError_ && !committed_) ::unlink(path_.c_str());
  }

  // Why the file could not be made; empty when it was.
  std::error_code OpenError() const { return openError_; }
  int Descriptor() const { return descriptor_; }

  // Closes the file, reporting the errors that a close can surface.
  std::error_code Close() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return ::close(descriptor) != 0 ? LastError() : std::error_code();
  }

  std::error_code RenameOver(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return LastError();
    committed_ = true;
    return {};
  }

 private:
  std::string path_;
  int descriptor_ = -1;
  std::error_code openError_;
  bool committed_ = false;
};

std::error_code SyncFolder(const std::string& folder) {
  const int descriptor = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  const std::error_code error = ::fsync(descriptor) != 0 ? LastError() : std::error_code();
  ::close(descriptor);
  return error;
}

}  // namespace

void ReplaceFileContents(const File& target, std::string_view bytes, bool syncToDisk) {
  const UString& targetPath = target.FullPath();
  const auto fail = [&targetPath](std::string_view action, std::error_code reason) {
    throw file_exception(action, targetPath, reason);
  };

  const std::string nativeTarget(posix::NativePath(targetPath));
  const UString parentPath = target.Parent().FullPath();
  const std::string folder = parentPath.empty() ? std::string(".") : std::string(posix::NativePath(parentPath));
  const std::string name(posix::NativePath(target.GetName()));
  if (name.empty()) fail("cannot replace file", std::make_error_code(std::errc::invalid_argument));

  TemporaryFile temporary(folder, name);
  if (temporary.OpenError()) fail("cannot create a temporary file to replace", temporary.OpenError());

  struct stat old {};
  if (::stat(nativeTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(temporary.Descriptor(), old.st_mode & 07777) != 0)
    fail("cannot carry the permissions over to the replacement of", LastError());

  if (std::error_code error = posix::WriteAll(temporary.Descriptor(), bytes.data(), bytes.size()))
    fail("cannot write the replacement of", error);
  if (syncToDisk && ::fsync(temporary.Descriptor()) != 0) fail("cannot sync the replacement of", LastError());
  if (std::error_code error = temporary.Close()) fail("cannot close the replacement of", error);
  if (std::error_code error = temporary.RenameOver(nativeTarget)) fail("cannot rename the replacement over", error);
  if (syncToDisk) {
    if (std::error_code error = SyncFolder(folder)) fail("replaced, but cannot sync the folder of", error);
  }
}

}  // namespace qelcore::filesupport
