#pragma once

#include <filesystem>
#include <string>

namespace ozrin {

// Puts a finished output, written at `partial`, into place at `output` in one
// step, never replacing a file that is there: one that appeared while the job
// encoded (another program's, or another ozrin-batch's that chose the same
// name) is left as it is, and the move fails. For every encoder of the host.
//
// Returns why the move failed, for the user; empty when the output is in
// place. On failure `partial` stays, for the caller to remove.
std::string MoveOutputIntoPlace(const std::filesystem::path& partial, const std::filesystem::path& output);

// Why `output` cannot be written, when something is there already (a file, a
// folder, a link, even a dangling one), in the words MoveOutputIntoPlace uses;
// empty when nothing is there. Lets a job fail before its encode begins; the
// move into place still refuses a file that appears meanwhile.
std::string OutputAlreadyThere(const std::filesystem::path& output);

}  // namespace ozrin
