#include "OutputPlacement.h"

#include <system_error>

#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/filesupport/MoveWithoutReplacing.h>

#include "../host/HostText.h"

namespace ozrin {

std::string MoveOutputIntoPlace(const std::filesystem::path& partial, const std::filesystem::path& output) {
  using qelcore::filesupport::File;
  try {
    qelcore::filesupport::MoveWithoutReplacing(File(PathText(partial.native())), File(PathText(output.native())));
    return {};
  } catch (const qelcore::filesupport::file_exception& error) {
    if (error.Code() == std::errc::file_exists)
      return "cannot write " + output.string() + ": a file already exists there; it was left as it is";
    return "cannot write " + output.string() + ": " + error.Reason();
  }
}

}  // namespace ozrin
