#pragma once

#include <vector>

#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRTypes.h>

namespace OZR::foundation::AppUtils::PathUtils {

// Output paths for encoding jobs that collide neither with files on disk, nor
// with paths already claimed by running jobs, nor with the companion files of
// the same job.
//
// Claimed paths live in one process-wide set of names, kept in lower case
// (full Unicode lower-casing), so paths that differ only in letter case count
// as the same path, as on a case-insensitive file system. The set is built
// empty when the library is loaded and lives until it is unloaded; it is not
// tied to Initialize/Terminate. GenerateAutomaticFileName only reads it: the
// host claims the path it was given with AddName and releases it with
// DeleteName when the job ends.
//
// Nothing here takes a lock: the host calls these functions from one thread
// at a time (serialising them itself if it uses several threads).
class OZR_FOUNDATION_API UniqueName {
 public:
  UniqueName() = delete;

  // Claims `name` (a full path); an empty name is ignored and a name claimed
  // twice is held once.
  static void AddName(const UString& name);
  // Releases `name`, in whatever letter case; an empty or unclaimed name is
  // ignored.
  static void DeleteName(const UString& name);
  // Releases every claimed name.
  static void ClearNamesSet();

  // The full path for the output of `sourcePath`:
  // - folder: `outputFolder` when given (used as it is, neither checked nor
  //   created); otherwise the "OutputFilePath" preference when
  //   "UseOutputFilePath" is on, created when missing; otherwise, and when that
  //   folder cannot be created, the source's folder;
  // - name: `outputName` when given, else the source's name without its
  //   extension, with every character a file name may not hold replaced by
  //   "-";
  // - extension: `extension`, given with or without its leading "."; empty for
  //   no extension.
  // Each of `companionExtensions` (passed as they are) that differs from the
  // main extension names a companion file with the same folder and name.
  //
  // When the "IncrementOutputFilePath" preference is on, the name is numbered
  // "_1", "_2", ... until the path is free: not claimed, not on disk, not one
  // of `reservedPaths` or the companion paths (ignoring letter case), no
  // companion on disk, and, for a numbered path, no reserved or companion path
  // numbered alike on disk.
  // With the preference off the path is returned without any check.
  //
  // A source without a folder, or an empty source path, gives a path relative
  // to the working folder. Exceptions from the preferences, the string and
  // path operations pass to the caller; the claimed names are not changed.
  static UString GenerateAutomaticFileName(const UString& sourcePath, const UString& extension,
                                           const std::vector<UString>& companionExtensions, const UString& outputFolder,
                                           const UString& outputName, const std::vector<UString>& reservedPaths);
};

}  // namespace OZR::foundation::AppUtils::PathUtils
