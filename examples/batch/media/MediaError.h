#pragma once

#include <stdexcept>
#include <string>

namespace ozrin::media {

// A failure of an encode step, with a message for the user that says what
// could not be done and why ("cannot read the source: Invalid data found when
// processing input").
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when a read is stopped because the encode was asked to stop.
class MediaCancelled : public std::runtime_error {
 public:
  MediaCancelled() : std::runtime_error("cancelled") {}
};

}  // namespace ozrin::media
