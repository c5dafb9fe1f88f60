#pragma once

#include <optional>

namespace ozrin::media {

// A picture size that the media libraries refused as too large (or not a
// size at all), as they logged it.
struct FrameSizeRefusal {
  unsigned width = 0;
  unsigned height = 0;
};

// Keeps, while it lives, what the media libraries log on the thread that made
// it about a picture size they refuse: a reader of a container may find a
// frame size absurd and then fail with an error code that does not say so
// (the YUV4MPEG2 reader answers a 60000x60000 frame with "Device or resource
// busy"), while the libraries' log names the size. Everything logged still
// goes to the libraries' own log as before.
//
// Made and destroyed on one thread, around the library call whose failure it
// explains; one may be made inside another on the same thread (the inner one
// then sees the messages). What is NOT guaranteed: a message the libraries
// word otherwise than they do today is not recognised, and a refusal logged
// on another thread of the libraries' own is not seen.
class LibraryErrorLog {
 public:
  LibraryErrorLog();
  ~LibraryErrorLog();
  LibraryErrorLog(const LibraryErrorLog&) = delete;
  LibraryErrorLog& operator=(const LibraryErrorLog&) = delete;

  // The last picture size the libraries refused since this was made.
  std::optional<FrameSizeRefusal> RefusedFrameSize() const { return refused_; }

  // For the libraries' log callback: notes a refused size on this thread.
  static void NoteRefusedFrameSize(const FrameSizeRefusal& size);

 private:
  LibraryErrorLog* outer_;
  std::optional<FrameSizeRefusal> refused_;
};

}  // namespace ozrin::media
