#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PixelColor.h"

typedef struct _XDisplay Display;

namespace ozr::testing {

// A connection of its own to an X server, to find the server's top-level
// windows, take their pictures (WindowPicture) and act on them as a window
// manager would. It shares nothing with the connection of the toolkit that
// draws the windows, so it may be used from any thread, one thread at a time.
// Owns the connection; throws std::runtime_error when the server cannot be
// reached.
class XConnection {
 public:
  // display as DISPLAY names it (":5"); empty for the environment's DISPLAY.
  explicit XConnection(const std::string& display = {});
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  // The top-level window titled title (its WM_NAME) that is on the screen,
  // 0 for none.
  unsigned long WindowTitled(const std::string& title) const;
  // Waits up to patience for such a window, looking every 10 ms; 0 when none
  // came.
  unsigned long WaitForWindowTitled(const std::string& title, std::chrono::milliseconds patience) const;
  // The window that window is a dialog of (its WM_TRANSIENT_FOR), 0 for none.
  unsigned long TransientFor(unsigned long window) const;
  // What a window manager sends to a window when the user closes it.
  void SendCloseRequest(unsigned long window) const;

  ::Display* Native() const { return display_; }

 private:
  ::Display* display_;  // owned
};

// A picture of one X window as the X server shows it. Not taken when the
// window is not on the screen (or not there at all). Pictures compare equal
// when they have the same size and pixels.
class WindowPicture {
 public:
  // Takes window's picture through connection.
  WindowPicture(const XConnection& connection, unsigned long window);
  // The same through a connection made for this one picture; not taken when
  // display cannot be reached.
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
  // Writes the picture as a PNG file, making its folder when missing; throws
  // std::runtime_error when it cannot be written.
  void WritePNG(const std::filesystem::path& path) const;

  bool operator==(const WindowPicture& other) const = default;

 private:
  void Take(::Display* display, unsigned long window);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;  // 0xRRGGBB, row after row
};

}  // namespace ozr::testing
