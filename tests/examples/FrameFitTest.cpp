// The pure rules of the picture's shape: the frame a picture is written in
// (the preset's size a bound, never enlarging) and the turn a display matrix
// asks for.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/display.h>
}

#include "batch/media/DisplayRotation.h"
#include "batch/media/FrameFit.h"

namespace {

using ozrin::media::FitFrame;
using ozrin::media::FrameSize;

// The expected sizes pin an order of steps: the sample shape widens the stored width, the turn
// then swaps the sides, and only after that is the bound applied. Stored 720 x 576 with 16:15
// samples is shown 768 x 576, so one quarter turn gives 576 x 768.
TEST(FrameFitTest, APictureKeepsItsSizeInsideTheBoundAndShrinksToFitOutside) {
  const FrameSize full{1920, 1080};
  const struct {
    const char* name;
    int width, height;
    AVRational sampleAspect;
    int turns;
    // Given as landscape; the expected sizes need its sides swapped whenever the shown picture is
    // upright, whether by a turn or as stored. So 1440 x 2560 with no turn is held to 1080 x 1920,
    // not to a height of 1080.
    FrameSize bound;
    FrameSize expected;
  } cases[] = {
      {"small, kept", 640, 360, {1, 1}, 0, full, {640, 360}},
      {"GIF, kept", 320, 240, {1, 1}, 0, full, {320, 240}},
      {"PNG, kept", 800, 600, {1, 1}, 0, full, {800, 600}},
      {"the bound itself", 1920, 1080, {1, 1}, 0, full, {1920, 1080}},
      {"4:3 at full height, kept", 1440, 1080, {1, 1}, 0, full, {1440, 1080}},
      {"4:3 larger, fitted by height", 2880, 2160, {1, 1}, 0, full, {1440, 1080}},
      {"wider than 16:9, fitted by width", 2400, 1200, {1, 1}, 0, full, {1920, 960}},
      {"4K, fitted", 3840, 2160, {1, 1}, 0, full, {1920, 1080}},
      {"odd sides rounded down to even, never up", 321, 241, {1, 1}, 0, full, {320, 240}},
      {"anamorphic PAL, square pixels at its shown width", 720, 576, {16, 15}, 0, full, {768, 576}},
      {"anamorphic widescreen PAL", 720, 576, {64, 45}, 0, full, {1024, 576}},
      {"unknown sample shape taken as square", 640, 480, {0, 1}, 0, full, {640, 480}},
      {"phone clip turned upright, the bound turned with it", 1920, 1080, {1, 1}, 1, full, {1080, 1920}},
      {"phone clip turned three quarters", 1920, 1080, {1, 1}, 3, full, {1080, 1920}},
      {"upside down stays landscape", 1920, 1080, {1, 1}, 2, full, {1920, 1080}},
      {"turned 4K phone clip, fitted in the turned bound", 3840, 2160, {1, 1}, 1, full, {1080, 1920}},
      {"turned small clip in a small bound", 320, 180, {1, 1}, 1, {320, 180}, {180, 320}},
      {"stored portrait, fitted in the turned bound", 1440, 2560, {1, 1}, 0, full, {1080, 1920}},
      {"turned anamorphic: the sample shape goes with the stored width", 720, 576, {16, 15}, 1, full, {576, 768}},
      {"a sliver stays at least 2", 4000, 2, {1, 1}, 0, full, {1920, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameSize fitted = FitFrame(c.width, c.height, c.sampleAspect, c.turns, c.bound);
    EXPECT_EQ(fitted.width, c.expected.width);
    // Both sides must be even and at least 2: 321 x 241 becomes 320 x 240, while 4000 x 2 scales
    // by 0.48 to a height of 0.96, which is raised to 2.
    EXPECT_EQ(fitted.height, c.expected.height);
  }
}

// Unlike the bound above, a set frame also enlarges, as 320 x 180 grows to 640 x 360, and it keeps
// its orientation when the picture is turned.
TEST(FrameFitTest, APictureInASetFrameFillsItsShapeAndGoesBetweenBarsOtherwise) {
  const FrameSize wide{640, 360};
  const struct {
    const char* name;
    int width, height;
    AVRational sampleAspect;
    int turns;
    FrameSize frame;
    // The picture without its bars. A turned 640 x 360 is shown 360 x 640, so at the frame's
    // height of 360 its width is 202.5, rounded down to 202.
    FrameSize expected;
  } cases[] = {
      {"the picture that set the frame", 640, 360, {1, 1}, 0, wide, {640, 360}},
      {"same shape, larger: scaled down to the frame", 1280, 720, {1, 1}, 0, wide, {640, 360}},
      {"same shape, smaller: scaled up to the frame", 320, 180, {1, 1}, 0, wide, {640, 360}},
      {"a shape off by the frame's rounding fills it", 853, 480, {1, 1}, 0, {852, 480}, {852, 480}},
      {"4:3 in 16:9: bars at the sides", 320, 240, {1, 1}, 0, wide, {480, 360}},
      {"wider than the frame: bars above and below", 1000, 250, {1, 1}, 0, wide, {640, 160}},
      {"anamorphic: its shown shape counts", 720, 576, {64, 45}, 0, {1024, 576}, {1024, 576}},
      {"turned: the shape of the upright picture", 640, 360, {1, 1}, 1, wide, {202, 360}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For 853 x 480 in 852 x 480, a strict fit by width would give a height of about 479.4 and
    // thin bars; the expected full frame demands some tolerance in comparing shapes.
    const FrameSize fitted = ozrin::media::FitInsideFrame(c.width, c.height, c.sampleAspect, c.turns, c.frame);
    EXPECT_EQ(fitted.width, c.expected.width);
    EXPECT_EQ(fitted.height, c.expected.height);
  }
}

TEST(FrameFitTest, TheDisplayMatrixSaysTheQuarterTurnsThatShowThePictureUpright) {
  const struct {
    double read;  // the turn as av_display_rotation_get reads it (a phone clip held upright: -90)
    // Clockwise, 0 to 3. Angles within a fraction of a degree of a quarter turn count as that
    // turn; 45 and -100 are too far from one and give 0.
    int turns;
  } cases[] = {
      {0, 0},    {-90, 1},    {180, 2},    {-180, 2}, {90, 3},    {270, 1},
      {-270, 3}, {-90.4, 1}, {-89.6, 1}, {45, 0},   {-100, 0}, {360, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    std::int32_t matrix[9];
    // av_display_rotation_set's angle reads back with the opposite sign.
    av_display_rotation_set(matrix, -c.read);
    // Angles are compared modulo a full turn, since 270 reads back as -90: the difference of -360
    // leaves a remainder of 0.
    ASSERT_NEAR(std::remainder(av_display_rotation_get(matrix) - c.read, 360.0), 0, 1e-3);
    EXPECT_EQ(ozrin::media::ClockwiseQuarterTurns(matrix), c.turns);
  }
  // An all-zero matrix has no scale to divide by, so av_display_rotation_get gives NaN for it; the
  // result must still be no turn.
  const std::int32_t empty[9] = {};
  EXPECT_EQ(ozrin::media::ClockwiseQuarterTurns(empty), 0);
}

}  // namespace
