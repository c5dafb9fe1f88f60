/*
 * Moves a finished output to its final name and words the refusal when that name is taken. The
 * early check and the move share one message, so the user reads the same text whichever of them
 * finds the file.
 */
#include "OutputPlacement.h"

#include <system_error>

#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/filesupport/MoveWithoutReplacing.h>
#include <qelcore/os/Files.h>

#include "../host/HostText.h"

namespace ozrin {
namespace {

std::string AlreadyThereText(const std::filesystem::path& output) {
  return "cannot write " + output.string() + ": a file already exists there; it was left as it is";
}

}  // namespace

std::string MoveOutputIntoPlace(const std::filesystem::path& partial, const std::filesystem::path& output) {
  using qelcore::filesupport::File;
  try {
    qelcore::filesupport::MoveWithoutReplacing(File(PathText(partial.native())), File(PathText(output.native())));
    return {};
  } catch (const qelcore::filesupport::file_exception& error) {
    // Only this error means the name was taken; other failures carry the exception's own reason.
    if (error.Code() == std::errc::file_exists) return AlreadyThereText(output);
    return "cannot write " + output.string() + ": " + error.Reason();
  }
}

std::string OutputAlreadyThere(const std::filesystem::path& output) {
  return qelcore::os::EntryExists(output.native()) ? AlreadyThereText(output) : std::string();
}

}  // namespace ozrin
