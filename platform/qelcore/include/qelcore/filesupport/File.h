#pragma once

#include <qelcore/Export.h>
#include <qelcore/UString.h>
#include <qelcore/filesupport/Dir.h>

namespace qelcore::filesupport {

// A file named by its path. A File is a plain value: making one touches
// nothing on disk, and the file need not exist. The path is kept exactly as
// given (FullPath() has the length of the path passed in).
//
// The parts of the name: GetName() is the last component; the extension is the
// part from the last "." of the name on, except that dots at the start of the
// name belong to the title, so ".profile" has no extension and "..old.txt" has
// ".txt". "archive.tar.gz" has the title "archive.tar" and the extension ".gz";
// "notes." has the title "notes" and the extension ".".
//
// Any thread may use File objects. Failures raise file_exception carrying the
// path and the operating system's reason.
class QELCORE_API File {
 public:
  File() = default;
  explicit File(const UString& path);
  // The file `name` in `folder` (joined with one separator).
  File(const Dir& folder, const UString& name);

  // True only when the path names a regular file (symbolic links are followed):
  // a folder of that name is not a file, so Exists() is false for it.
  bool Exists() const;
  // Makes the file exist and be empty. With `exclusive` false an existing file
  // is emptied; with `exclusive` true anything already at the path raises
  // file_exception. The folder must exist (it is not created).
  void Create(bool exclusive) const;
  // Removes the file. A file that does not exist is no error; a folder or
  // anything that cannot be removed raises file_exception.
  void Delete() const;

  const UString& FullPath() const noexcept { return path_; }
  // The last component of the path ("clip.mov").
  UString GetName() const;
  // The name without its extension ("clip").
  UString GetTitle() const;
  // The extension with its leading "." (".mov"), or empty when the name has
  // none. With `withoutDot` true the leading "." is left off ("mov").
  UString GetExtension(bool withoutDot) const;
  // The folder that holds the file: the path before the last separator ("/" for
  // a file in the root); a Dir with an empty path when the path has no folder.
  Dir Parent() const;

  friend bool operator==(const File&, const File&) = default;

 private:
  UString path_;
};

}  // namespace qelcore::filesupport
