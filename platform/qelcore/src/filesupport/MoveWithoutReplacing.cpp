/*
 * Moves a file through the os layer and turns its errors into file_exception. Both names are
 * converted first, so a path without a native form fails before anything has moved.
 */
#include <qelcore/filesupport/MoveWithoutReplacing.h>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>

namespace qelcore::filesupport {

void MoveWithoutReplacing(const File& from, const File& to) {
  const os::Expected<os::NativeName> source = os::ToNativeName(from.FullPath());
  if (!source) throw file_exception("cannot move a file away from", from.FullPath(), source.error());
  const os::Expected<os::NativeName> target = os::ToNativeName(to.FullPath());
  if (!target) throw file_exception("cannot move a file into place at", to.FullPath(), target.error());
  bool oldNameLeft = false;
  const std::error_code error = os::MoveWithoutReplacing(*source, *target, oldNameLeft);
  // Must come before the general check: here the file already stands at the target, and only its
  // old name remains.
  if (error && oldNameLeft) throw file_exception("moved, but cannot remove the old name of", to.FullPath(), error);
  if (error) throw file_exception("cannot move a file into place at", to.FullPath(), error);
}

}  // namespace qelcore::filesupport
