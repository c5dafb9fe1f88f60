#pragma once

extern "C" {
#include <libavutil/rational.h>
}

namespace ozrin::media {

struct FrameSize {
  int width = 0;
  int height = 0;
};

// The largest frame of square pixels that fits in `box` and shows the whole
// picture of `width` x `height` pixels of shape `sampleAspect` without
// distorting it, both sides rounded to an even number (what 4:2:0 and 4:2:2
// pictures need) and at least 2. A 4:3 picture in a 1920 x 1080 box is
// 1440 x 1080; smaller pictures are scaled up.
FrameSize FitFrame(int width, int height, AVRational sampleAspect, FrameSize box);

}  // namespace ozrin::media
