// ozr_window_picture DISPLAY TITLE OUT.png [--min-accent N] [--patience SECONDS]
//
// Waits for the top-level window titled TITLE on the X server DISPLAY, then
// until its picture holds at least N pixels of the desktop's accent colour
// (1 by default: a progress bar that has begun to fill), and writes that
// picture to OUT.png. Gives up after SECONDS (30 by default) in all. Prints
// the picture's size and accent pixels on standard output. Exit status: 0 when
// the picture was written, 1 when the window or its accent did not come in
// time or the picture could not be written, 2 for a wrong command line.

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include "XWindowPicture.h"

namespace {

constexpr char kUsage[] = "usage: ozr_window_picture DISPLAY TITLE OUT.png [--min-accent N] [--patience SECONDS]\n";

// The whole of text as a number of at least 0; false when it is not one.
bool ParseCount(const std::string& text, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string display = argv[1], title = argv[2], out = argv[3];
  long minAccent = 1, patience = 30;
  for (int i = 4; i < argc; i += 2) {
    const std::string option = argv[i];
    long* value = option == "--min-accent" ? &minAccent : option == "--patience" ? &patience : nullptr;
    if (!value || i + 1 >= argc || !ParseCount(argv[i + 1], *value)) {
      std::cerr << kUsage;
      return 2;
    }
  }
  try {
    const ozr::testing::XConnection connection(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patience);
    const unsigned long window = connection.WaitForWindowTitled(title, std::chrono::seconds(patience));
    if (!window) {
      std::cerr << "ozr_window_picture: no window titled \"" << title << "\" on " << display << "\n";
      return 1;
    }
    int accent = 0;
    for (;;) {
      const ozr::testing::WindowPicture picture(connection, window);
      accent = picture.Taken() ? picture.CountAccent() : 0;
      if (accent >= minAccent) {
        picture.WritePNG(out);
        std::cout << out << ": " << picture.Width() << "x" << picture.Height() << ", " << accent << " accent pixels\n";
        return 0;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::cerr << "ozr_window_picture: the window \"" << title << "\" showed " << accent << " accent pixels, not "
              << minAccent << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "ozr_window_picture: " << error.what() << "\n";
    return 1;
  }
}
