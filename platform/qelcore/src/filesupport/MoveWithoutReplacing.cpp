#include <qelcore/filesupport/MoveWithoutReplacing.h>

#include <optional>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>

namespace qelcore::filesupport {

void MoveWithoutReplacing(const File& from, const File& to) {
  std::error_code error;
  const std::optional<UTF8String> source = os::NativeName(from.FullPath(), error);
  if (!source) throw file_exception("cannot move a file away from", from.FullPath(), error);
  const std::optional<UTF8String> target = os::NativeName(to.FullPath(), error);
  if (!target) throw file_exception("cannot move a file into place at", to.FullPath(), error);
  bool oldNameLeft = false;
  error = os::MoveNativeWithoutReplacing(source->c_str(), target->c_str(), oldNameLeft);
  if (error && oldNameLeft) throw file_exception("moved, but cannot remove the old name of", to.FullPath(), error);
  if (error) throw file_exception("cannot move a file into place at", to.FullPath(), error);
}

}  // namespace qelcore::filesupport
