/*
 * Looks at windows from outside, through Xlib, and judges them by their pixels. A connection finds
 * a window by its title, and a picture copies that window's contents once into a plain array of
 * 0xRRGGBB words. The searches and counts then work on that array without asking the server again,
 * so a later change in the window needs a new picture. A picture that could not be taken keeps a
 * size of 0 by 0, for which the counts give 0 and the searches give false.
 */
#include "XWindowPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace ozr::testing {

namespace {

// The child of root titled title (its WM_NAME), 0 for none.
Window TopLevelTitled(::Display* display, const std::string& title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  // The server lists children from the bottom of the stack up, so of several windows with the same
  // title the lowest is found.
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

// Viewable means that the window and all its ancestors are mapped. XGetImage on a window that is
// not viewable raises an X error, and Xlib's default handler ends the process on one, so Take asks
// this first.
bool Viewable(::Display* display, Window window, XWindowAttributes& attributes) {
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

}  // namespace

XConnection::XConnection(const std::string& display)
    : display_(XOpenDisplay(display.empty() ? nullptr : display.c_str())) {
  if (!display_)
    throw std::runtime_error("cannot open the X display " +
                             (display.empty() ? std::string("that DISPLAY names") : display));
}

XConnection::~XConnection() { XCloseDisplay(display_); }

unsigned long XConnection::WindowTitled(const std::string& title) const {
  const Window window = TopLevelTitled(display_, title);
  XWindowAttributes attributes;
  return window && Viewable(display_, window, attributes) ? window : 0;
}

unsigned long XConnection::WaitForWindowTitled(const std::string& title, std::chrono::milliseconds patience) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    // Looking comes before the check of the time, so even a patience of 0 looks once.
    if (const unsigned long window = WindowTitled(title)) return window;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

unsigned long XConnection::TransientFor(unsigned long window) const {
  Window owner = 0;
  if (!XGetTransientForHint(display_, window, &owner)) owner = 0;
  return owner;
}

// Asks the window's program to close it instead of destroying the window, so the program's own
// close handling runs.
void XConnection::SendCloseRequest(unsigned long window) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  // No reply is awaited, so without the flush the request could stay in Xlib's output buffer.
  XFlush(display_);
}

WindowPicture::WindowPicture(const XConnection& connection, unsigned long window) { Take(connection.Native(), window); }

WindowPicture::WindowPicture(const std::string& display, unsigned long window) {
  ::Display* x = XOpenDisplay(display.c_str());
  if (!x) return;
  Take(x, window);
  XCloseDisplay(x);
}

void WindowPicture::Take(::Display* display, unsigned long window) {
  XWindowAttributes attributes;
  if (!Viewable(display, window, attributes)) return;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return;
  // The size is set only once there is an image, because Taken() relies on a width above 0.
  width_ = attributes.width;
  height_ = attributes.height;
  pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  // The server's own format of a 24-bit screen is 32 bits a pixel in the
  // client's byte order: read whole rows so that taking pictures in quick
  // succession (as a measure of redraw latency does) stays cheap.
  const bool nativeWords =
      image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
  for (int y = 0; y < height_; ++y) {
    std::uint32_t* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    if (nativeWords) {
      // Rows are copied one at a time since bytes_per_line may include padding after the last
      // pixel.
      std::memcpy(row, image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line,
                  static_cast<size_t>(width_) * sizeof(std::uint32_t));
      // The top byte is not part of the colour; clearing it keeps it out of comparisons between
      // pictures. 0xFF3584E4 becomes 0x3584E4.
      for (int x = 0; x < width_; ++x) row[x] &= 0xFFFFFF;
    } else {
      for (int x = 0; x < width_; ++x) row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
}

// The caller keeps x and y inside the picture. In one 800 wide, (3, 2) is index 1603; a pixel
// 0x3584E4 there gives red 53, green 132, blue 228.
Color WindowPicture::At(int x, int y) const {
  const std::uint32_t pixel = pixels_[static_cast<size_t>(y * width_ + x)];
  return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF), static_cast<int>(pixel & 0xFF)};
}

int WindowPicture::Count(const Color& color) const {
  int count = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (At(x, y).Near(color)) ++count;
  return count;
}

bool WindowPicture::CentreOf(const Color& color, int minRun, int& centreX, int& centreY) const {
  // The box starts inside out, so the first run found sets all four sides; right stays -1 when
  // there is none.
  int left = width_, top = height_, right = -1, bottom = -1;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_;) {
      int end = x;
      while (end < width_ && At(end, y).Near(color)) ++end;
      // The run covers x to end - 1. With minRun 3, matching pixels 10 to 14 give end 15 and
      // length 5, so the box reaches from 10 to 14 and its centre is 12.
      if (end - x >= minRun) {
        left = std::min(left, x), right = std::max(right, end - 1);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
      // Where the pixel does not match, end equals x, and the step of one keeps the loop moving.
      x = std::max(end, x + 1);
    }
  if (right < 0) return false;
  centreX = (left + right) / 2;
  centreY = (top + bottom) / 2;
  return true;
}

int WindowPicture::CountAccent() const {
  int count = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const Color pixel = At(x, y);
      // Blue has to lead both other channels, which leaves out greys, whatever their brightness.
      // For (53, 132, 228) the leads are 175 and 96, so it counts.
      if (pixel.blue - pixel.red > 60 && pixel.blue - pixel.green > 30) ++count;
    }
  return count;
}

bool WindowPicture::CentreOfLastRow(int& centreX, int& centreY) const {
  constexpr int kInset = 12;  // past the window's own frame, within its margin
  if (width_ <= 2 * kInset || height_ <= 2 * kInset) return false;
  const Color background = At(kInset, height_ - kInset);
  const auto differs = [&](int x, int y) {
    const Color pixel = At(x, y);
    // The three differences are added up: against a background of 250 in each channel, 240 differs
    // (30) and 244 does not (18).
    return std::abs(pixel.red - background.red) + std::abs(pixel.green - background.green) +
               std::abs(pixel.blue - background.blue) >
           24;
  };
  int left = width_, right = -1, top = -1, bottom = -1;
  for (int y = height_ - kInset; y >= kInset; --y) {
    int rowLeft = width_, rowRight = -1;
    for (int x = kInset; x < width_ - kInset; ++x)
      if (differs(x, y)) rowLeft = std::min(rowLeft, x), rowRight = std::max(rowRight, x);
    // Going upwards, empty rows below the band are skipped and the first one above it ends the
    // search. With content in rows 20 to 39 and 60 to 79 of a picture 100 high, row 59 stops it,
    // and centreY is (60 + 79) / 2 = 69.
    if (rowRight < 0) {
      if (bottom >= 0) break;  // above the band
      continue;
    }
    if (bottom < 0) bottom = y;
    top = y;
    left = std::min(left, rowLeft), right = std::max(right, rowRight);
  }
  if (bottom < 0) return false;
  centreX = (left + right) / 2;
  centreY = (top + bottom) / 2;
  return true;
}

void WindowPicture::WritePNG(const std::filesystem::path& path) const {
  // RGB24 keeps each pixel in a 32-bit word of native byte order with the top byte unused, the
  // layout of pixels_, so rows copy over unchanged. The stride is cairo's to choose, hence a copy
  // for each row.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height_; ++y)
    std::copy_n(pixels_.begin() + y * width_, width_, reinterpret_cast<std::uint32_t*>(data + y * stride));
  cairo_surface_mark_dirty(surface);
  std::filesystem::create_directories(path.parent_path());
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  // Released before the status is checked, so that the throw does not leak the surface.
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path.string() + ": " + cairo_status_to_string(status));
}

}  // namespace ozr::testing
