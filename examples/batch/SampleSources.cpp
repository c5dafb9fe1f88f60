/*
 * Creates a fresh temporary folder and writes a fixed set of short clips into it, returning their
 * paths in table order. The first clip that cannot be written ends the run with its exception, and
 * the clips before it stay on disk.
 */
#include "SampleSources.h"

#include <random>
#include <string>
#include <system_error>

#include <qelcore/os/Files.h>

#include "../host/HostText.h"
#include "media/TestPatternClip.h"

namespace ozrin {
namespace {

std::filesystem::path NewSampleFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  for (;;) {
    std::filesystem::path folder = temporary / ("ozrin-samples-" + std::to_string(random() % 1000000000));
    const qelcore::os::Expected<bool> made = qelcore::os::MakeFolders(PathText(folder.native()));
    if (!made) throw std::filesystem::filesystem_error("cannot create directory", folder, made.error());
    // A false result means no new folder was made, so the loop draws another number instead of
    // sharing a folder with an earlier run.
    if (*made) return folder;
  }
}

}  // namespace

std::vector<std::filesystem::path> MakeSampleSources() {
  const std::filesystem::path folder = NewSampleFolder();
  struct Sample {
    const char* name;
    media::TestPatternClip clip;
  };
  // A width of 0 marks the clip with sound only.
  const Sample samples[] = {
      {"interview.mov", {.seconds = 3, .width = 640, .height = 360}},
      {"b-roll.mov", {.seconds = 2, .width = 640, .height = 360}},
      {"voice-over.wav", {.seconds = 3, .width = 0}},
  };
  std::vector<std::filesystem::path> paths;
  for (const Sample& sample : samples) {
    paths.push_back(folder / sample.name);
    media::WriteTestPatternClip(paths.back(), sample.clip);
  }
  return paths;
}

}  // namespace ozrin
