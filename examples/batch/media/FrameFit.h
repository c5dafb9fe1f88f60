#pragma once

extern "C" {
#include <libavutil/rational.h>
}

namespace ozrin::media {

struct FrameSize {
  int width = 0;
  int height = 0;
};

// The frame of square pixels that shows the whole picture of `width` x
// `height` stored pixels of shape `sampleAspect`, turned by `clockwiseTurns`
// quarter turns to stand upright, without distorting it: the picture's own
// shown size when that fits in `bound`, else the largest frame inside
// `bound`, the bound turned as the picture stands: a portrait picture fits
// in 1080 x 1920 where the bound is 1920 x 1080. A picture is never
// enlarged: 640 x 360 stays 640 x 360 in a 1920 x 1080 bound, a 4:3
// 1440 x 1080 picture stays as it is, a 2880 x 2160 one becomes 1440 x 1080,
// and 1920 x 1080 stored with one quarter turn becomes 1080 x 1920. Both
// sides are rounded down to an even number (what 4:2:0 and 4:2:2 pictures
// need) and are at least 2.
FrameSize FitFrame(int width, int height, AVRational sampleAspect, int clockwiseTurns, FrameSize bound);

// The size that a picture (as FitFrame takes it) is scaled to inside a frame
// of a set size, `frame`, the output's frame chosen already: the whole
// frame when the picture's shown shape is that of the frame to within 1 %
// (what rounding the frame's sides leaves), else the largest size inside the
// frame that keeps the picture's shape, both sides even and at least 2, to be
// centred between black bars. Unlike FitFrame it enlarges: the frame is set,
// and a picture shown smaller than it would only be a smaller picture. A
// 4:3 picture of any size in a 640 x 360 frame is 480 x 360.
FrameSize FitInsideFrame(int width, int height, AVRational sampleAspect, int clockwiseTurns, FrameSize frame);

}  // namespace ozrin::media
