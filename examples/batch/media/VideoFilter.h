#pragma once

#include <cstdint>

#include "LibavHandles.h"

namespace ozrin::media {

// The pictures a VideoFilter takes: their size, pixel format and sample
// shape, and the time base of the times they carry.
struct VideoFilterInput {
  int width = 0;
  int height = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  AVRational sampleAspect{1, 1};
  AVRational timeBase{1, 25};
};

// What a VideoFilter does to each picture, in this order: deinterlaces the
// pictures flagged interlaced (each frame stays one frame, its fields
// weighed in the order the frame says), turns the picture clockwise by
// `clockwiseTurns` quarter turns, scales it to `width` x `height`, centres
// it between black bars in a frame of `frameWidth` x `frameHeight` when that
// is larger (0: the scaled size), and converts it to `format`, with square
// pixels.
struct VideoFilterSteps {
  bool deinterlace = false;
  int clockwiseTurns = 0;
  int width = 0;
  int height = 0;
  int frameWidth = 0;
  int frameHeight = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  int threads = 0;  // the graph's threads; 0 lets the library decide
};

// A libavfilter graph from pictures shaped as `input` says to pictures shaped
// for an encoder, as `steps` say. Pictures go in with Push and come out with
// Pull, in order, with their times in the input's time base; the
// deinterlacer holds a picture back until it has the next one (or the end).
//
// Owned by one writer and used on its thread only. Failures throw MediaError
// with the libraries' reason. A picture of another size or pixel format than
// the input's is not taken (Takes says so): the owner makes a new filter.
class VideoFilter {
 public:
  VideoFilter(const VideoFilterInput& input, const VideoFilterSteps& steps);
  VideoFilter(const VideoFilter&) = delete;
  VideoFilter& operator=(const VideoFilter&) = delete;

  // Whether `frame` has the size, pixel format and sample shape (when it says
  // one) of the input.
  bool Takes(const AVFrame& frame) const;
  // Hands `frame` (a new reference to it; the caller keeps its own) to the
  // graph with the time `pts`; nullptr: the end, after which the graph gives
  // out what it holds.
  void Push(const AVFrame* frame, std::int64_t pts);
  // Moves the next picture out into `frame` (which must be empty); false when
  // none is ready yet or all are out.
  bool Pull(AVFrame* frame);

 private:
  VideoFilterInput input_;
  FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;  // owned by the graph
  AVFilterContext* sink_ = nullptr;    // owned by the graph
  FramePtr pending_;
};

}  // namespace ozrin::media
