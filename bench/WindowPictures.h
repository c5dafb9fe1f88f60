#pragma once

#include <chrono>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace ozr::bench {

// Pictures of one top-level window of an X server, as the server shows it,
// taken through a connection of their own (so from a thread other than the
// one that draws the window; one thread at a time).
class WindowPictures {
 public:
  // Connects to the X server that DISPLAY names; throws std::runtime_error
  // when it cannot.
  WindowPictures();
  ~WindowPictures();
  WindowPictures(const WindowPictures&) = delete;
  WindowPictures& operator=(const WindowPictures&) = delete;

  // Waits up to patience for a top-level window titled title to be on the
  // screen, and takes its pictures from then on; false when none came.
  bool Find(const std::string& title, std::chrono::milliseconds patience);
  // The window's pixels now, row after row in the server's own format;
  // empty when it is not on the screen.
  std::vector<char> Take();

 private:
  Display* display_;       // owned
  unsigned long window_ = 0;
};

}  // namespace ozr::bench
