/*
 * Looks up a window by title among the root's direct children, and Find leaves its id in window_
 * for Take to copy pixels from.
 */
#include "WindowPictures.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>

namespace ozr::bench {
namespace {

// The child of root titled title (its WM_NAME), 0 for none.
Window TopLevelTitled(Display* display, const std::string& title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  // XQueryTree lists children bottom to top, so of several windows with the same title the lowest
  // in the stack wins.
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

WindowPictures::WindowPictures() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("cannot open the X display that DISPLAY names");
}

WindowPictures::~WindowPictures() { XCloseDisplay(display_); }

bool WindowPictures::Find(const std::string& title, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Cleared first, so that after a failed Find, Take returns empty instead of picturing the
  // earlier window.
  window_ = 0;
  // With zero patience the loop body never runs and the result is false.
  while (std::chrono::steady_clock::now() < deadline) {
    const Window window = TopLevelTitled(display_, title);
    XWindowAttributes attributes;
    if (window && XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable) {
      window_ = window;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<char> WindowPictures::Take() {
  XWindowAttributes attributes;
  // Checked anew because the window may have been unmapped since Find, and XGetImage fails on an
  // unviewable window.
  if (!window_ || !XGetWindowAttributes(display_, window_, &attributes) || attributes.map_state != IsViewable)
    return {};
  XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return {};
  // Rows include their padding: 101 pixels of 3 bytes padded to 4 take 304 bytes, not 303.
  std::vector<char> pixels(image->data, image->data + image->bytes_per_line * image->height);
  XDestroyImage(image);
  return pixels;
}

}  // namespace ozr::bench
