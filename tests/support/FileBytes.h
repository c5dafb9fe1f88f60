#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ozr::testing {

// The whole content of a file as raw bytes; throws std::runtime_error when it
// cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Writes bytes to a file, replacing it; throws std::runtime_error on failure.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The UTF-16LE bytes of a UTF-16 text, as a file of that encoding holds them.
std::string Utf16LeBytes(std::u16string_view text);

// The names of the entries in a folder (hidden ones included), sorted; throws
// std::filesystem::filesystem_error when it cannot be listed.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

}  // namespace ozr::testing
