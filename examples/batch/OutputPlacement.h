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

}  // namespace ozrin
