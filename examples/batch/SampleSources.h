#pragma once

#include <filesystem>
#include <vector>

namespace ozrin {

// Makes a new folder under the system's temporary folder ("ozrin-samples-"
// and a random suffix) holding a few small sample source files, and returns
// their paths. Throws std::filesystem::filesystem_error when the folder or a
// file cannot be made. The folder is left for the user to look at.
std::vector<std::filesystem::path> MakeSampleSources();

}  // namespace ozrin
