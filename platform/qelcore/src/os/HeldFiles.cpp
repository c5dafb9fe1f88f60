#include <qelcore/os/HeldFiles.h>

#include <qelcore/os/Files.h>

namespace qelcore::os {

Expected<HeldFile> MakeHeldFile(const NativeName& name) {
  Expected<FileHandle> file = OpenFile(name, {.access = Access::kWrite, .disposition = Disposition::kCreateNew});
  if (!file) return file.error();
  const bool held = !LockExclusive(*file);
  // Until the lock is held another process may take the new file for a
  // leftover and remove it; a file that has lost its name is given up.
  const Expected<FileStatus> status = GetFileStatus(*file);
  if (!status) return status.error();
  if (status->linkCount == 0) return std::errc::file_exists;
  return HeldFile{std::move(*file), held};
}

void RemoveUnheldFiles(const NativeName& folderName, const std::function<bool(const NativeName& name)>& isCandidate) {
  const Expected<FileHandle> folder = OpenFile(folderName, {.flags = OpenFlags::kFolderOnly});
  if (!folder) return;
  // Whatever cannot be listed or removed is left as it is.
  static_cast<void>(ForEachEntry(*folder, [&](const NativeName& entry) {
    if (!isCandidate(entry)) return;
    const Expected<FileHandle> file =
        OpenFileIn(*folder, entry, {.flags = OpenFlags::kDoNotFollowLink | OpenFlags::kNeverWait});
    if (!file) return;
    const Expected<FileStatus> found = GetFileStatus(*file);
    if (!found || found->kind != PathKind::kFile || TryLockExclusive(*file)) return;
    const Expected<FileStatus> named = GetFileStatusIn(*folder, entry, Links::kDoNotFollow);
    if (named && named->device == found->device && named->inode == found->inode)
      static_cast<void>(RemoveNameIn(*folder, entry));
  }));
}

}  // namespace qelcore::os
