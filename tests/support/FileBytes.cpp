/*
 * Reads and writes whole files as unaltered bytes, encodes UTF-16 text and lists folders, so that
 * tests can compare exact contents. Binary mode matters: text mode may translate line ends on some
 * platforms.
 */
#include "FileBytes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ozr::testing {

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Low byte first, whatever the machine's own order: U+20AC becomes AC 20. Surrogates are written
// unit by unit, and no byte order mark is added.
std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order, so comparisons need the sort.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ozr::testing
