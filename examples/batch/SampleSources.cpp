#include "SampleSources.h"

#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace ozrin {
namespace {

std::filesystem::path NewSampleFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  for (;;) {
    std::filesystem::path folder = temporary / ("ozrin-samples-" + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

// A file of `bytes` bytes: a line naming the sample, then a repeating ramp.
void WriteSample(const std::filesystem::path& path, std::size_t bytes) {
  std::ofstream file(path, std::ios::binary);
  std::string content = "Ozrin sample source " + path.filename().string() + "\n";
  content.reserve(bytes);
  while (content.size() < bytes) content.push_back(static_cast<char>(content.size() % 251));
  content.resize(bytes);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  file.close();
  if (!file)
    throw std::filesystem::filesystem_error("cannot write the sample", path, std::make_error_code(std::errc::io_error));
}

}  // namespace

std::vector<std::filesystem::path> MakeSampleSources() {
  const std::filesystem::path folder = NewSampleFolder();
  const std::pair<const char*, std::size_t> samples[] = {
      {"interview.mov", 3 << 20}, {"b-roll.mov", 2 << 20}, {"voice-over.wav", 1 << 20}};
  std::vector<std::filesystem::path> paths;
  for (const auto& [name, bytes] : samples) {
    paths.push_back(folder / name);
    WriteSample(paths.back(), bytes);
  }
  return paths;
}

}  // namespace ozrin
