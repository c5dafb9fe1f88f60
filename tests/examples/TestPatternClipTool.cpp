// ozrin_test_pattern_clip OUT SECONDS [WIDTH HEIGHT]
//
// Writes a test pattern clip (moving colour bars and a steady tone) of
// SECONDS to OUT, in the container its extension names (".mov", ".wav"), as
// the tests and the program's own samples make theirs: sample media for
// scripts that run ozrin-batch. WIDTH 0 makes a clip with sound only; without
// WIDTH and HEIGHT the picture is 320 x 180. Exit status: 0 when written, 1
// when it cannot be, 2 for a wrong command line.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "batch/media/TestPatternClip.h"

namespace {

constexpr char kUsage[] = "usage: ozrin_test_pattern_clip OUT SECONDS [WIDTH HEIGHT]\n";

// The whole of text as a number; false when it is not one.
bool ParseNumber(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  ozrin::media::TestPatternClip clip;
  double width = clip.width, height = clip.height;
  if ((argc != 3 && argc != 5) || !ParseNumber(argv[2], clip.seconds) || clip.seconds <= 0 ||
      (argc == 5 && (!ParseNumber(argv[3], width) || !ParseNumber(argv[4], height) || width < 0 || height < 0))) {
    std::cerr << kUsage;
    return 2;
  }
  clip.width = static_cast<int>(width);
  clip.height = static_cast<int>(height);
  try {
    ozrin::media::WriteTestPatternClip(argv[1], clip);
  } catch (const std::exception& error) {
    std::cerr << "ozrin_test_pattern_clip: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
