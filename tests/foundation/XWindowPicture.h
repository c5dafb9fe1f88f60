#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PixelColor.h"

namespace ozr::testing {

// A picture of one X window as the X server shows it, taken through a
// connection of the test's own (so from any thread). Not taken when the
// window is not on the screen.
class WindowPicture {
 public:
  WindowPicture(const std::string& display, unsigned long window);

  bool Taken() const { return width_ > 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  Color At(int x, int y) const;
  // The pixels near color.
  int Count(const Color& color) const;
  // The centre of the area of color: of the pixels near it that lie in runs
  // across of at least minRun (so that a stray pixel of text does not count);
  // false when there are none.
  bool CentreOf(const Color& color, int minRun, int& x, int& y) const;
  // The pixels of the desktop's accent colour (a strong blue, as themes fill
  // progress bars with), in a light or a dark theme.
  int CountAccent() const;
  // The centre of the lowest band of rows that holds anything but the
  // window's background (taken at the bottom left corner): a dialog's row of
  // buttons. False when the window shows nothing there.
  bool CentreOfLastRow(int& x, int& y) const;
  // Writes the picture as a PNG file, making its folder when missing.
  void WritePNG(const std::filesystem::path& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;  // 0xRRGGBB, row after row
};

// The window that window is a dialog of (its WM_TRANSIENT_FOR), 0 for none.
unsigned long TransientFor(const std::string& display, unsigned long window);

// What a window manager sends to a window when the user closes it.
void SendCloseRequest(const std::string& display, unsigned long window);

}  // namespace ozr::testing
