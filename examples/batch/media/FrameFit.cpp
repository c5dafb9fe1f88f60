#include "FrameFit.h"

#include <algorithm>
#include <cmath>

namespace ozrin::media {
namespace {

int EvenAtLeastTwo(double length) { return std::max(2, 2 * static_cast<int>(std::lround(length / 2))); }

}  // namespace

FrameSize FitFrame(int width, int height, AVRational sampleAspect, FrameSize box) {
  const double aspect = sampleAspect.num > 0 && sampleAspect.den > 0 ? av_q2d(sampleAspect) : 1.0;
  const double shownWidth = width * aspect;
  const double scale = std::min(box.width / shownWidth, static_cast<double>(box.height) / height);
  return {std::min(box.width, EvenAtLeastTwo(shownWidth * scale)),
          std::min(box.height, EvenAtLeastTwo(height * scale))};
}

}  // namespace ozrin::media
