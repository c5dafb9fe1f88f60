// The picture path of the demo host's encoder on sources made here: a phone
// clip's display matrix turns the picture upright, an interlaced source is
// deinterlaced in its field order, the preset's size is a bound that never
// enlarges, a 10-bit source keeps 10 bits where the preset has a deep pixel
// format, and a source claiming an absurd frame fails saying so. Each output
// is read back with libavformat and its pictures decoded.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FileBytes.h>
#include <TempHome.h>

extern "C" {
#include <libavutil/log.h>
}

#include "MediaProbe.h"
#include "PartialOutputs.h"
#include "PictureSource.h"
#include "batch/BuiltInPresets.h"
#include "batch/MediaEncode.h"
#include "batch/media/MediaWriter.h"

namespace {

namespace fs = std::filesystem;
using ozr::testing::LumaPicture;
using ozr::testing::PictureSource;

// Which corner of the output the source's bright top-left block ends up in.
enum class Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

// The mean luma of an eighth of each side in `corner`.
int CornerLuma(const LumaPicture& picture, Corner corner) {
  const int w = picture.width / 8;
  const int h = picture.height / 8;
  const int left = corner == Corner::kTopLeft || corner == Corner::kBottomLeft ? 0 : picture.width - w;
  const int top = corner == Corner::kTopLeft || corner == Corner::kTopRight ? 0 : picture.height - h;
  long sum = 0;
  for (int y = top; y < top + h; ++y)
    for (int x = left; x < left + w; ++x) sum += picture.At(x, y);
  return static_cast<int>(sum / (w * h));
}

// The share of samples that differ from both rows beside them the same way by
// more than a faint edge: woven fields of a moving picture comb; a picture
// that is whole does not.
double CombedShare(const LumaPicture& picture) {
  int combed = 0;
  for (int y = 1; y + 1 < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const int up = picture.At(x, y) - picture.At(x, y - 1);
      const int down = picture.At(x, y) - picture.At(x, y + 1);
      if (up * down > 24 * 24) ++combed;
    }
  return static_cast<double>(combed) / (picture.width * (picture.height - 2));
}

// The left edge of the moving bar in the middle half of the rows, where it
// is drawn: the first column whose mean over those rows is halfway to the
// bar's luma.
int BarLeftEdge(const LumaPicture& picture) {
  const int top = picture.height / 4;
  const int bottom = picture.height * 3 / 4;
  for (int x = 0; x < picture.width; ++x) {
    long sum = 0;
    for (int y = top; y < bottom; ++y) sum += picture.At(x, y);
    if (sum / (bottom - top) > 100) return x;
  }
  return -1;
}

class MediaPictureTest : public ozr::testing::TempHomeTest {
 protected:
  void SetUp() override { av_log_set_level(AV_LOG_QUIET); }

  ozrin::EncodeResult Encode(const ozrin::media::OutputSettings& settings, const fs::path& source,
                             const fs::path& output) {
    return ozrin::MediaEncode(settings, source, output, cancel_, [](double, double, std::uint64_t) {});
  }

  std::atomic<bool> cancel_{false};
};

// A preset with one encoder thread, its frame bound shrunk to `width` x
// `height` (0: the preset's own).
ozrin::media::OutputSettings Preset(const std::string& name, int width = 0, int height = 0) {
  ozrin::media::OutputSettings settings = ozrin::FindBuiltInPreset(name)->output;
  if (width > 0) {
    settings.video->width = width;
    settings.video->height = height;
  }
  settings.threads = 1;
  return settings;
}

TEST_F(MediaPictureTest, TheOutputsPictureIsUprightWholeAndNeverEnlarged) {
  // One row a case, kept one to three lines each.
  // clang-format off
  const struct {
    const char* name;
    const char* sourceName;
    PictureSource source;
    ozrin::media::OutputSettings settings;
    int width, height;                     // of the output
    std::optional<Corner> brightCorner;    // where the source's top-left block is shown
    bool interlaced = false;               // the source combs, the output must not
    std::string pixelFormat = "yuv420p";   // of the output
    std::string profile;                   // of the output; empty: not checked
  } cases[] = {
      {"upright", "upright.mov", {}, Preset("H.264 1080p", 320, 180), 320, 180, Corner::kTopLeft},
      {"phone clip, one turn", "phone.mov", {.clockwiseTurns = 1}, Preset("H.264 1080p", 320, 180), 180, 320,
       Corner::kTopRight},
      {"upside down", "upside-down.mov", {.clockwiseTurns = 2}, Preset("H.264 1080p", 320, 180), 320, 180,
       Corner::kBottomRight},
      {"three turns", "three.mov", {.clockwiseTurns = 3}, Preset("HEVC-Master", 320, 180), 180, 320,
       Corner::kBottomLeft},
      {"interlaced, top field first", "interlaced.mov", {.frames = 6, .interlaced = true},
       Preset("H.264 1080p", 320, 180), 320, 180, Corner::kTopLeft, true},
      {"interlaced 10-bit, deep kept", "interlaced-deep.mov",
       {.frames = 6, .encoder = "prores_ks", .pixelFormat = "yuv422p10le", .interlaced = true},
       Preset("HEVC-Master", 320, 180), 320, 180, Corner::kTopLeft, true, "yuv420p10le", "Main 10"},
      {"pixel shape from the container, the picture's own square", "widescreen.mkv",
       {.width = 720, .height = 576, .frames = 2, .containerPixelWidth = 64, .containerPixelHeight = 45},
       Preset("H.264 1080p"), 1024, 576, Corner::kTopLeft},
      {"640x360 in the full bound, kept", "small.mov", {.width = 640, .height = 360, .frames = 2},
       Preset("H.264 1080p"), 640, 360, Corner::kTopLeft},
      {"320x240 GIF, kept", "animation.gif",
       {.width = 320, .height = 240, .frames = 2, .encoder = "gif", .pixelFormat = "rgb8"}, Preset("H.264 1080p"),
       320, 240, Corner::kTopLeft},
      {"800x600 PNG, kept", "still.png",
       {.width = 800, .height = 600, .frames = 1, .encoder = "png", .pixelFormat = "rgb24"}, Preset("H.264 1080p"),
       800, 600, Corner::kTopLeft},
      {"2400x1200, fitted", "wide.mov", {.width = 2400, .height = 1200, .frames = 2}, Preset("H.264 1080p"), 1920,
       960, Corner::kTopLeft},
      {"10-bit source, HEVC-Master keeps Main 10", "deep.mov",
       {.frames = 2, .encoder = "prores_ks", .pixelFormat = "yuv422p10le"}, Preset("HEVC-Master", 320, 180), 320,
       180, Corner::kTopLeft, false, "yuv420p10le", "Main 10"},
      {"8-bit source, HEVC-Master stays Main", "eight.mov", {.frames = 2}, Preset("HEVC-Master", 320, 180), 320,
       180, Corner::kTopLeft, false, "yuv420p", "Main"},
      {"10-bit source, H.264 stays 8-bit", "deep-h264.mov",
       {.frames = 2, .encoder = "prores_ks", .pixelFormat = "yuv422p10le"}, Preset("H.264 1080p", 320, 180), 320,
       180, Corner::kTopLeft, false, "yuv420p"},
      {"ProRes stays 4:2:2 10-bit", "prores-source.mov", {.frames = 2}, Preset("ProRes 422 HQ", 320, 180), 320, 180,
       Corner::kTopLeft, false, "yuv422p10le"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = home() / c.sourceName;
    ozr::testing::WritePictureSource(source, c.source);
    const auto sourceProbe = ozr::testing::ProbeMedia(source);
    ASSERT_TRUE(sourceProbe && sourceProbe->video);
    ASSERT_EQ(sourceProbe->video->frames, c.source.frames);
    if (c.source.clockwiseTurns != 0) {
      // Read back as a camera's file reads: -90 degrees for one turn.
      ASSERT_TRUE(sourceProbe->video->rotation);
      EXPECT_NEAR(std::remainder(*sourceProbe->video->rotation + 90.0 * c.source.clockwiseTurns, 360.0), 0, 0.01);
    }
    const std::vector<LumaPicture> sourcePictures =
        c.source.encoder == "mpeg4" || c.source.encoder == "prores_ks" ? ozr::testing::DecodeLuma(source)
                                                                        : std::vector<LumaPicture>{};
    if (c.interlaced) {
      // The check can fail: the source's own woven pictures comb.
      ASSERT_GE(sourcePictures.size(), 3u);
      EXPECT_GT(CombedShare(sourcePictures[2]), 0.03);
    }

    const std::string extension = c.settings.containerName == "QuickTime movie" ? ".mov" : ".mp4";
    const fs::path output = home() / (std::string(c.sourceName) + extension);
    const ozrin::EncodeResult result = Encode(c.settings, source, output);
    ASSERT_EQ(result.status, ozrin::EncodeResult::Status::kDone) << result.error;
    EXPECT_EQ(result.damage, "") << "a whole source taken for a damaged one";

    const auto probe = ozr::testing::ProbeMedia(output);
    ASSERT_TRUE(probe && probe->video);
    EXPECT_EQ(probe->video->width, c.width);
    EXPECT_EQ(probe->video->height, c.height);
    EXPECT_FALSE(probe->video->rotation) << "the output carries a turn of its own: " << *probe->video->rotation;
    EXPECT_EQ(probe->video->pixelFormat, c.pixelFormat);
    if (!c.profile.empty()) EXPECT_EQ(probe->video->profile, c.profile);
    EXPECT_EQ(probe->video->frames, c.source.frames);

    const std::vector<LumaPicture> pictures = ozr::testing::DecodeLuma(output);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(c.source.frames));
    if (c.brightCorner) {
      for (const Corner corner : {Corner::kTopLeft, Corner::kTopRight, Corner::kBottomRight, Corner::kBottomLeft}) {
        SCOPED_TRACE(static_cast<int>(corner));
        if (corner == *c.brightCorner)
          EXPECT_GT(CornerLuma(pictures[0], corner), 200);
        else
          EXPECT_LT(CornerLuma(pictures[0], corner), 100);
      }
    }
    if (c.interlaced) {
      EXPECT_EQ(probe->video->fieldOrder, "progressive");
      for (std::size_t i = 1; i < pictures.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        EXPECT_LT(CombedShare(pictures[i]), 0.005);
        // Shown at the top field's time: the bar where that field has it, not
        // half a step further on where the later field has it.
        EXPECT_NEAR(BarLeftEdge(pictures[i]), ozr::testing::BarLeft(static_cast<int>(i)),
                    PictureSource::kBarStep / 4);
      }
    }
  }
}

// A source that claims a frame no memory holds fails saying so, however the
// container's reader words its refusal; nothing is left behind.
TEST_F(MediaPictureTest, ASourceClaimingAnAbsurdFrameFailsSayingTheFrameIsTooLarge) {
  ozr::testing::WriteFileBytes(home() / "huge.y4m", "YUV4MPEG2 W60000 H60000 F25:1 Ip A1:1 C420jpeg\nFRAME\n");
  const fs::path output = home() / "huge.mp4";
  const ozrin::EncodeResult result = Encode(Preset("H.264 1080p"), home() / "huge.y4m", output);
  EXPECT_EQ(result.status, ozrin::EncodeResult::Status::kFailed);
  EXPECT_EQ(result.error, "cannot read the source: the frame it claims (60000x60000) is too large");
  EXPECT_FALSE(fs::exists(output));
  EXPECT_THAT(ozr::testing::PartialOutputsOf(output), ::testing::IsEmpty());
}

// A source whose pictures change size on the way (a broadcast recording does)
// keeps each picture's shape in the output's frame, which the first picture
// set: a 4:3 picture after 16:9 ones is shown whole between black bars, not
// stretched across the frame.
TEST_F(MediaPictureTest, APictureOfAnotherShapeOnTheWayIsShownWholeNotStretched) {
  ozrin::media::OutputSettings settings = Preset("H.264 1080p");
  settings.audio.reset();
  const fs::path output = home() / "changing.mp4";
  {
    ozrin::media::MediaWriter writer(output, output, settings, ozrin::media::VideoShape{.width = 640, .height = 360},
                                     {});
    const auto writeFrames = [&](int width, int height, int from, int count) {
      for (int i = from; i < from + count; ++i) {
        ozrin::media::FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        for (int plane = 0; plane < 3; ++plane) {
          const int rows = plane == 0 ? height : height / 2;
          for (int y = 0; y < rows; ++y)
            std::fill_n(frame->data[plane] + y * frame->linesize[plane], plane == 0 ? width : width / 2,
                        plane == 0 ? 235 : 128);
        }
        writer.WriteVideo(*frame, i / 25.0);
      }
    };
    writeFrames(640, 360, 0, 5);
    writeFrames(320, 240, 5, 5);
    writer.Finish();
  }
  const std::vector<LumaPicture> pictures = ozr::testing::DecodeLuma(output);
  ASSERT_EQ(pictures.size(), 10u);
  const LumaPicture& first = pictures.front();
  const LumaPicture& last = pictures.back();
  ASSERT_EQ(last.width, 640);
  ASSERT_EQ(last.height, 360);
  // 320 x 240 fits the 640 x 360 frame as 480 x 360: bars of 80 columns.
  EXPECT_GT(first.At(20, 180), 200) << "the first pictures fill the frame";
  EXPECT_LT(last.At(20, 180), 40) << "the 4:3 picture was stretched across the frame";
  EXPECT_LT(last.At(619, 180), 40);
  EXPECT_GT(last.At(100, 180), 200);
  EXPECT_GT(last.At(539, 180), 200);
}

}  // namespace
