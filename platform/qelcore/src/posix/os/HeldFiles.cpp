/*
 * Creates files marked as in use by an exclusive lock, and clears a folder of files whose lock
 * nobody holds. The creator locks its file right after making it, and the cleanup removes a
 * candidate only once it has that lock itself. Since a cleanup can slip in between creation and
 * lock, the creator then checks that its file still has a name.
 */
#include <qelcore/os/HeldFiles.h>

#include <fcntl.h>

#include <qelcore/os/Files.h>

namespace qelcore::os {

ScopedDescriptor MakeHeldNativeFile(const char* nativePath, int flags, int mode, bool& held,
                                    std::error_code& error) {
  held = false;
  ScopedDescriptor descriptor = OpenNativeFile(nativePath, flags | O_CREAT | O_EXCL, mode, error);
  if (!descriptor.IsOpen()) return descriptor;
  // A failed lock is not an error here: the file is still returned, with held false.
  held = !LockExclusive(descriptor.Get());
  // Until the lock is held another process may take the new file for a
  // leftover and remove it; a file that has lost its name is given up.
  FileStatus status;
  if (const std::error_code examineError = GetFileStatus(descriptor.Get(), status)) {
    error = examineError;
    return {};
  }
  if (status.linkCount == 0) {
    error = std::make_error_code(std::errc::file_exists);
    return {};
  }
  error.clear();
  return descriptor;
}

void RemoveUnheldFiles(const char* nativeFolder, const std::function<bool(const char* name)>& isCandidate) {
  std::error_code error;
  const ScopedDescriptor folder = OpenNativeFile(nativeFolder, O_RDONLY | O_DIRECTORY, 0, error);
  if (!folder.IsOpen()) return;
  ForEachEntry(folder.Get(), [&](const char* entry) {
    if (!isCandidate(entry)) return;
    std::error_code ignored;
    const ScopedDescriptor descriptor =
        OpenNativeFileIn(folder.Get(), entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, ignored);
    if (!descriptor.IsOpen()) return;
    FileStatus found;
    FileStatus named;
    // The name is looked up again under the lock, since it may have passed to another file after
    // the open; differing device or inode numbers leave it alone.
    if (!GetFileStatus(descriptor.Get(), found) && found.kind == PathKind::kFile &&
        !TryLockExclusive(descriptor.Get()) &&
        !GetNativeFileStatusIn(folder.Get(), entry, Links::kDoNotFollow, named) && named.device == found.device &&
        named.inode == found.inode)
      RemoveNativeNameIn(folder.Get(), entry);
  });
}

}  // namespace qelcore::os
