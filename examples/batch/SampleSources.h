#pragma once

#include <filesystem>
#include <vector>

namespace ozrin {

// Makes a new folder under the system's temporary folder ("ozrin-samples-"
// and a random suffix) holding a few short sample clips made on the spot (a
// moving test pattern with a tone, a few seconds each, and one with sound
// only), and returns their paths. Throws std::filesystem::filesystem_error
// when the folder cannot be made, media::MediaError when a clip cannot be
// written. The folder is left for the user to look at.
std::vector<std::filesystem::path> MakeSampleSources();

}  // namespace ozrin
