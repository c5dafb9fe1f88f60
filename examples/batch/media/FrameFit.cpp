#include "FrameFit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ozrin::media {
namespace {

// Rounded down to even; the small allowance keeps a length such as 1439.9999
// (a 4:3 picture's width computed in floating point) at 1440.
int EvenAtLeastTwo(double length) { return std::max(2, 2 * static_cast<int>(std::floor((length + 1e-6) / 2))); }

}  // namespace

FrameSize FitFrame(int width, int height, AVRational sampleAspect, int clockwiseTurns, FrameSize bound) {
  const double aspect = sampleAspect.num > 0 && sampleAspect.den > 0 ? av_q2d(sampleAspect) : 1.0;
  // The stored rows become columns with a quarter turn; the sample shape goes
  // with the stored width.
  const bool sideways = clockwiseTurns % 2 != 0;
  const double shownWidth = sideways ? height : width * aspect;
  const double shownHeight = sideways ? width * aspect : height;
  if ((shownHeight > shownWidth) != (bound.height > bound.width)) std::swap(bound.width, bound.height);
  const double scale = std::min({1.0, bound.width / shownWidth, bound.height / shownHeight});
  return {std::min(bound.width, EvenAtLeastTwo(shownWidth * scale)),
          std::min(bound.height, EvenAtLeastTwo(shownHeight * scale))};
}

FrameSize FitInsideFrame(int width, int height, AVRational sampleAspect, int clockwiseTurns, FrameSize frame) {
  const double aspect = sampleAspect.num > 0 && sampleAspect.den > 0 ? av_q2d(sampleAspect) : 1.0;
  const bool sideways = clockwiseTurns % 2 != 0;
  const double shownWidth = sideways ? height : width * aspect;
  const double shownHeight = sideways ? width * aspect : height;
  const double shape = (shownWidth / shownHeight) / (static_cast<double>(frame.width) / frame.height);
  if (std::abs(shape - 1.0) <= 0.01) return frame;
  const double scale = std::min(frame.width / shownWidth, frame.height / shownHeight);
  return {std::min(frame.width, EvenAtLeastTwo(shownWidth * scale)),
          std::min(frame.height, EvenAtLeastTwo(shownHeight * scale))};
}

}  // namespace ozrin::media
