#pragma once

#include <qelcore/Export.h>
#include <qelcore/UString.h>

namespace qelcore::filesupport {

// A folder named by its path. A Dir is a plain value: making one touches
// nothing on disk, and the folder need not exist. The path is kept as given
// (not made absolute, links not resolved) except that trailing separators are
// dropped, so FullPath() ends in a separator only for the root "/". A
// default-constructed Dir has an empty path; Create and Delete refuse it.
//
// Any thread may use Dir objects; operations on the same folder from several
// threads race only as the file system itself does. Failures raise
// dir_exception carrying the path and the operating system's reason.
class QELCORE_API Dir {
 public:
  Dir() = default;
  explicit Dir(const UString& path);
  // The sub-folder `name` of `parent`. An empty name gives `parent` itself;
  // a parent with an empty path gives the relative path `name`.
  Dir(const Dir& parent, const UString& name);

  // True when the path names a folder (symbolic links are followed).
  bool Exists() const;
  // Creates the folder and every missing folder above it. A folder that already
  // exists is fine; anything else in the way (a file) raises dir_exception.
  void Create() const;
  // Removes the folder with everything in it. Symbolic links inside are removed,
  // not followed. A folder that does not exist is no error; a path that names
  // something other than a folder raises dir_exception.
  void Delete() const;

  const UString& FullPath() const noexcept { return path_; }

  // The client's per-user preferences folder: $XDG_CONFIG_HOME (else
  // $HOME/.config), then the company name, the client name and the client's
  // internal version as set through qelcore::config; a component that is not
  // set is left out. Creates nothing.
  static Dir PrefDir();
  // The user's documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR
  // entry of user-dirs.dirs in the configuration folder, else $HOME/Documents.
  // Creates nothing.
  static Dir UserDocsDir();

  friend bool operator==(const Dir&, const Dir&) = default;

 private:
  UString path_;
};

}  // namespace qelcore::filesupport
