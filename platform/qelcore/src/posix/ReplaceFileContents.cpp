#include <qelcore/filesupport/ReplaceFileContents.h>

#include <fcntl.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>
#include <qelcore/os/HeldFiles.h>

namespace qelcore::filesupport {
namespace {

constexpr char kNameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomNameLength = 6;

// Six random name characters, as a unique-name template's "XXXXXX" becomes.
std::string RandomSuffix() {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kNameAlphabet) - 2);
  std::string suffix(kRandomNameLength, ' ');
  for (char& c : suffix) c = kNameAlphabet[pick(generator)];
  return suffix;
}

std::string TemporaryPath(const std::string& folder, const std::string& name) {
  return folder + "/." + name + "." + RandomSuffix();
}

// Whether `entry` is named like a temporary of the file `name`.
bool IsTemporaryName(std::string_view entry, std::string_view name) {
  const std::size_t stem = 1 + name.size() + 1;
  return entry.size() == stem + kRandomNameLength && entry.front() == '.' && entry.substr(1, name.size()) == name &&
         entry[stem - 1] == '.' &&
         entry.find_first_not_of(std::string_view(kNameAlphabet, sizeof(kNameAlphabet) - 1), stem) ==
             std::string_view::npos;
}

// Removes the temporaries of `name` in `folder` that no process holds: a
// living save holds the lock of its temporary, so one that nobody holds was
// left by a save that was killed.
void RemoveAbandonedTemporaries(const std::string& folder, const std::string& name) {
  os::RemoveUnheldFiles(folder.c_str(), [&name](const char* entry) { return IsTemporaryName(entry, name); });
}

// The temporary file that will become the target. Where the file system
// allows, it is made without a name and given one only just before it is
// renamed into place, so that a process killed while writing leaves nothing
// behind. It holds the exclusive advisory lock of its file (an unnamed one
// from before it has a name) until it goes away, which tells other saves that
// it is in use. A named temporary is removed when the object goes away without
// RenameOver() having put it into place.
class TemporaryFile {
 public:
  // Creates the file in `folder`: unnamed when `unnamed` is true (refused by a
  // file system that cannot keep unnamed files), else as ".<name>.XXXXXX".
  // The name is made here rather than by mkstemp so that the kernel gives the
  // new file the mode of any plain new file (0666 less the umask); mkstemp
  // would make it 0600.
  TemporaryFile(const std::string& folder, const std::string& name, bool unnamed) : folder_(folder), name_(name) {
    if (unnamed) {
      descriptor_ = os::OpenNativeFile(folder.c_str(), O_TMPFILE | O_WRONLY, 0666, openError_);
      if (!descriptor_.IsOpen()) return;
      Hold();
      return;
    }
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      path_ = TemporaryPath(folder, name);
      bool held = false;
      descriptor_ = os::MakeHeldNativeFile(path_.c_str(), O_WRONLY, 0666, held, openError_);
      if (descriptor_.IsOpen()) {
        if (held) KeepLock();
        return;
      }
      path_.clear();
      if (openError_ != std::errc::file_exists) return;
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    descriptor_.Reset();
    if (!path_.empty() && !committed_) os::RemoveNativeName(path_.c_str());
    lock_.Reset();
  }

  // Why the file could not be made; empty when it was.
  std::error_code OpenError() const { return openError_; }
  int Descriptor() const { return descriptor_.Get(); }

  // Gives an unnamed file its name, ".<name>.XXXXXX"; a named one has it.
  std::error_code Name() {
    if (!path_.empty()) return {};
    constexpr int kAttempts = 100;
    std::error_code error;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string path = TemporaryPath(folder_, name_);
      error = os::LinkOpenFile(descriptor_.Get(), path.c_str());
      if (!error) {
        path_ = std::move(path);
        return {};
      }
      if (error != std::errc::file_exists) break;
    }
    return error;
  }

  // Closes the file, reporting the errors that a close can surface; the lock
  // stays held.
  std::error_code Close() { return os::Close(descriptor_); }

  std::error_code RenameOver(const std::string& target) {
    if (std::error_code error = os::MoveNativeName(path_.c_str(), target.c_str())) return error;
    committed_ = true;
    return {};
  }

 private:
  // Takes the file's lock and keeps it. On a file system without locks the
  // temporary goes unheld; no other save can then take a lock to remove it.
  void Hold() {
    if (!os::LockExclusive(descriptor_.Get())) KeepLock();
  }
  // Keeps the lock that the file's descriptor holds through a second
  // descriptor of the same open file, so that it outlasts Close().
  void KeepLock() {
    std::error_code ignored;
    lock_ = os::Duplicate(descriptor_.Get(), ignored);
  }

  const std::string folder_;
  const std::string name_;
  std::string path_;  // empty while the file has no name
  os::ScopedDescriptor descriptor_;
  os::ScopedDescriptor lock_;
  std::error_code openError_;
  bool committed_ = false;
};

std::error_code SyncFolder(const std::string& folder) {
  std::error_code error;
  const os::ScopedDescriptor descriptor = os::OpenNativeFile(folder.c_str(), O_RDONLY | O_DIRECTORY, 0, error);
  if (!descriptor.IsOpen()) return error;
  return os::SyncToDisk(descriptor.Get());
}

}  // namespace

void ReplaceFileContents(const File& target, std::string_view bytes, bool syncToDisk) {
  const UString& targetPath = target.FullPath();
  const auto fail = [&targetPath](std::string_view action, std::error_code reason) {
    throw file_exception(action, targetPath, reason);
  };

  // A path that names no file cannot be replaced; the system's reason says so.
  const auto native = [&fail](const UString& path) {
    std::error_code error;
    std::optional<UTF8String> bytes = os::NativeName(path, error);
    if (!bytes) fail("cannot replace file", error);
    return std::string(bytes->data(), bytes->size());
  };
  // A link is followed to the file it leads to, and that file is replaced in
  // its own folder, so the links stay as they are. A chain that ends nowhere
  // or runs in a loop fails here, before anything is made.
  UString replacedPath;
  if (std::error_code error = os::FollowLinks(targetPath, replacedPath)) fail("cannot follow the link", error);
  const File replaced(replacedPath);
  const std::string nativeTarget = native(replacedPath);
  const UString parentPath = replaced.Parent().FullPath();
  const std::string folder = parentPath.empty() ? std::string(".") : native(parentPath);
  const std::string name = native(replaced.GetName());
  if (name.empty()) fail("cannot replace file", std::make_error_code(std::errc::invalid_argument));

  RemoveAbandonedTemporaries(folder, name);

  os::FileStatus old;
  const bool replacesAFile =
      !os::GetFileStatus(replacedPath, os::Links::kFollow, old) && old.kind == os::PathKind::kFile;
  const auto writeTemporary = [&](bool unnamed) {
    auto temporary = std::make_unique<TemporaryFile>(folder, name, unnamed);
    if (temporary->OpenError()) return temporary;
    if (replacesAFile) {
      if (std::error_code error = os::SetPermissions(temporary->Descriptor(), old.permissions))
        fail("cannot carry the permissions over to the replacement of", error);
    }
    if (std::error_code error = os::WriteAll(temporary->Descriptor(), bytes.data(), bytes.size()))
      fail("cannot write the replacement of", error);
    if (syncToDisk) {
      if (std::error_code error = os::SyncToDisk(temporary->Descriptor()))
        fail("cannot sync the replacement of", error);
    }
    return temporary;
  };
  std::unique_ptr<TemporaryFile> temporary = writeTemporary(true);
  // A file system that cannot keep an unnamed file, or name one here, gets a
  // named temporary from the start.
  if (temporary->OpenError() || temporary->Name()) temporary = writeTemporary(false);
  if (temporary->OpenError()) fail("cannot create a temporary file to replace", temporary->OpenError());
  if (std::error_code error = temporary->Close()) fail("cannot close the replacement of", error);
  if (std::error_code error = temporary->RenameOver(nativeTarget)) fail("cannot rename the replacement over", error);
  if (syncToDisk) {
    if (std::error_code error = SyncFolder(folder)) fail("replaced, but cannot sync the folder of", error);
  }
}

}  // namespace qelcore::filesupport
