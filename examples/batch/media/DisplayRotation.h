#pragma once

#include <cstdint>

namespace ozrin::media {

// The quarter turns clockwise (0 to 3) that show upright a picture stored
// with the display matrix `matrix` (the nine values a video stream's
// display-matrix side data holds): a phone clip held upright is stored
// lying, with a matrix that libavformat reads as -90 degrees, and takes one
// turn. A matrix that turns by no multiple of 90 degrees (within a degree)
// or holds nothing gives 0; a mirroring in the matrix is not undone.
int ClockwiseQuarterTurns(const std::int32_t matrix[9]);

}  // namespace ozrin::media
