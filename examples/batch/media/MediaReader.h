#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LibavHandles.h"

namespace ozrin::media {

// The picture of a video stream as a writer needs to shape its output.
struct VideoShape {
  int width = 0;
  int height = 0;
  AVRational sampleAspect{1, 1};
  AVRational frameRate{25, 1};
  // Quarter turns clockwise that show the stored picture upright, from the
  // stream's display matrix (0 to 3).
  int clockwiseTurns = 0;
  // Whether the stream says its pictures are interlaced (its field order);
  // frames flagged interlaced say so too.
  bool interlaced = false;
  int bitsPerComponent = 8;  // of the decoded pictures: 8, 10, 12
};

// A media source opened for decoding: the best video stream (cover pictures
// left out) and the best audio stream, each with its decoder. Any container
// and codec that the media libraries read is accepted; a best stream whose
// codec they cannot decode is left out, and LeftOut says so.
//
// Owned by one encode and used on its thread only. Failures throw MediaError
// with the reason ("cannot read the source: ..."). Once `stopRequested` is
// true, reading stops at the next packet, and the libraries' own waits (on a
// source that answers "try again") give up, throwing MediaCancelled; a read
// blocked in the system on a source that sends nothing returns only when data
// comes. Single bad packets are skipped, as players do; what is NOT
// guaranteed is that a damaged stream yields every frame.
class MediaReader {
 public:
  enum class Kind { kVideo, kAudio };
  // Called with each decoded frame and its time in seconds from the start of
  // the source; returns false to stop reading.
  using FrameHandler = std::function<bool(Kind kind, const AVFrame& frame, double seconds)>;

  MediaReader(const std::filesystem::path& source, int threads, const std::atomic<bool>& stopRequested);
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  // The picture's shape, when the source has video.
  std::optional<VideoShape> Video() const;
  bool HasAudio() const { return audio_.decoder != nullptr; }
  // The source's duration in seconds; 0 when it does not say (a pipe).
  double DurationSeconds() const;
  // The best streams left out because the libraries have no decoder for
  // their codec, each as "video stream (avs2)", for the user.
  const std::vector<std::string>& LeftOut() const { return leftOut_; }

  // Decodes the whole source (flushing the decoders at its end) and hands
  // every frame to `handler`. False when the handler stopped it. Throws
  // MediaError when a stream cannot be read or nothing at all could be
  // decoded, MediaCancelled when stopped.
  bool ReadAll(const FrameHandler& handler);

 private:
  struct Stream {
    AVStream* stream = nullptr;
    CodecContextPtr decoder;
  };
  static int Interrupted(void* reader);
  void OpenDecoder(Stream& stream, int threads);
  // Sends `packet` (nullptr: the end) to the stream's decoder and hands what
  // comes out to the handler; false when it stops.
  bool Decode(Stream& stream, const AVPacket* packet, const FrameHandler& handler);
  // Hands the decoder's pending frames to the handler; false when it stops.
  bool Drain(Stream& stream, Kind kind, const FrameHandler& handler);

  const std::atomic<bool>& stopRequested_;
  InputFormatPtr format_;
  Stream video_;  // without a decoder when the source has no video
  Stream audio_;
  FramePtr frame_;
  std::int64_t framesDecoded_ = 0;
  std::vector<std::string> leftOut_;
};

}  // namespace ozrin::media
