#include <qelcore/filesupport/ReplaceFileContents.h>

#include <memory>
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

os::NativeName TemporaryPath(const os::NativeName& folder, const os::NativeName& name) {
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
void RemoveAbandonedTemporaries(const os::NativeName& folder, const os::NativeName& name) {
  os::RemoveUnheldFiles(folder, [&name](const os::NativeName& entry) { return IsTemporaryName(entry, name); });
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
  TemporaryFile(const os::NativeName& folder, const os::NativeName& name, bool unnamed) : folder_(folder), name_(name) {
    if (unnamed) {
      os::Expected<os::FileHandle> file = os::MakeUnnamedFile(folder);
      if (!file) {
        openError_ = file.error();
        return;
      }
      file_ = std::move(*file);
      Hold();
      return;
    }
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      path_ = TemporaryPath(folder, name);
      os::Expected<os::HeldFile> made = os::MakeHeldFile(path_);
      if (made) {
        file_ = std::move(made->file);
        openError_.clear();
        if (made->held) KeepLock();
        return;
      }
      openError_ = made.error();
      path_.clear();
      if (openError_ != std::errc::file_exists) return;
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    file_.Reset();
    // A temporary that cannot be removed is left for a later save to remove.
    if (!path_.empty() && !committed_) static_cast<void>(os::RemoveName(path_));
    lock_.Reset();
  }

  // Why the file could not be made; empty when it was.
  std::error_code OpenError() const { return openError_; }
  os::FileRef Handle() const { return file_; }

  // Gives an unnamed file its name, ".<name>.XXXXXX"; a named one has it.
  std::error_code Name() {
    if (!path_.empty()) return {};
    constexpr int kAttempts = 100;
    std::error_code error;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      os::NativeName path = TemporaryPath(folder_, name_);
      error = os::LinkOpenFile(file_, path);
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
  std::error_code Close() { return os::Close(file_); }

  std::error_code RenameOver(const os::NativeName& target) {
    if (std::error_code error = os::MoveName(path_, target)) return error;
    committed_ = true;
    return {};
  }

 private:
  // Takes the file's lock and keeps it. On a file system without locks the
  // temporary goes unheld; no other save can then take a lock to remove it.
  void Hold() {
    if (!os::LockExclusive(file_)) KeepLock();
  }
  // Keeps the lock that the file's handle holds through a second handle of
  // the same open file, so that it outlasts Close(); without one the
  // temporary goes unheld after Close().
  void KeepLock() { lock_ = os::Duplicate(file_).value_or(os::FileHandle()); }

  const os::NativeName folder_;
  const os::NativeName name_;
  os::NativeName path_;  // empty while the file has no name
  os::FileHandle file_;
  os::FileHandle lock_;
  std::error_code openError_;
  bool committed_ = false;
};

std::error_code SyncFolder(const os::NativeName& folder) {
  const os::Expected<os::FileHandle> opened = os::OpenFile(folder, {.flags = os::OpenFlags::kFolderOnly});
  if (!opened) return opened.error();
  return os::SyncToDisk(*opened);
}

}  // namespace

void ReplaceFileContents(const File& target, std::string_view bytes, bool syncToDisk) {
  const UString& targetPath = target.FullPath();
  const auto fail = [&targetPath](std::string_view action, std::error_code reason) {
    throw file_exception(action, targetPath, reason);
  };

  // A path that names no file cannot be replaced; the system's reason says so.
  const auto native = [&fail](const UString& path) {
    os::Expected<os::NativeName> name = os::ToNativeName(path);
    if (!name) fail("cannot replace file", name.error());
    return std::move(*name);
  };
  // A link is followed to the file it leads to, and that file is replaced in
  // its own folder, so the links stay as they are. A chain that ends nowhere
  // or runs in a loop fails here, before anything is made.
  const os::Expected<UString> followed = os::FollowLinks(targetPath);
  if (!followed) fail("cannot follow the link", followed.error());
  const UString& replacedPath = *followed;
  const File replaced(replacedPath);
  const os::NativeName nativeTarget = native(replacedPath);
  const UString parentPath = replaced.Parent().FullPath();
  const os::NativeName folder = parentPath.empty() ? os::NativeName(".") : native(parentPath);
  const os::NativeName name = native(replaced.GetName());
  if (name.empty()) fail("cannot replace file", std::make_error_code(std::errc::invalid_argument));

  RemoveAbandonedTemporaries(folder, name);

  const os::Expected<os::FileStatus> old = os::GetFileStatus(replacedPath, os::Links::kFollow);
  const bool replacesAFile = old && old->kind == os::PathKind::kFile;
  const auto writeTemporary = [&](bool unnamed) {
    auto temporary = std::make_unique<TemporaryFile>(folder, name, unnamed);
    if (temporary->OpenError()) return temporary;
    if (replacesAFile) {
      if (std::error_code error = os::SetPermissions(temporary->Handle(), old->permissions))
        fail("cannot carry the permissions over to the replacement of", error);
    }
    if (std::error_code error = os::WriteAll(temporary->Handle(), bytes.data(), bytes.size()))
      fail("cannot write the replacement of", error);
    if (syncToDisk) {
      if (std::error_code error = os::SyncToDisk(temporary->Handle())) fail("cannot sync the replacement of", error);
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
