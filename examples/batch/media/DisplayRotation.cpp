#include "DisplayRotation.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace ozrin::media {

int ClockwiseQuarterTurns(const std::int32_t matrix[9]) {
  // av_display_rotation_get says the turn counterclockwise (NaN for an empty
  // matrix); the picture is turned back the other way.
  const double degrees = -av_display_rotation_get(matrix);
  if (!std::isfinite(degrees)) return 0;
  const double turns = degrees / 90;
  const double nearest = std::round(turns);
  if (std::abs(turns - nearest) * 90 > 1) return 0;
  return ((static_cast<int>(nearest) % 4) + 4) % 4;
}

}  // namespace ozrin::media
