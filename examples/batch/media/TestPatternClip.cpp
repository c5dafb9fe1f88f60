/*
 * Synthesises a clip in memory and pushes it through a MediaWriter. One picture frame and one
 * sound frame are allocated up front and redrawn for every write. Each pass of the main loop
 * writes one picture, then the sound up to that picture's end, so both streams advance together. A
 * running sample count gives the tone its phase and each sound frame its time. Finish comes last
 * and completes the file.
 */
#include "TestPatternClip.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include "MediaError.h"
#include "MediaWriter.h"

namespace ozrin::media {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kSamplesPerFrame = 1024;

// Colour bars (luma, Cb, Cr) across the picture.
constexpr std::uint8_t kBars[][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                     {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

// The square moves one picture width per second and wraps before its right edge would leave the
// picture. At 320x180 and 25 frames per second it is 44 wide with 276 columns to travel: picture 1
// has it at column 12, and picture 22 at 281 % 276 = 5, made even as 4.
void DrawPattern(AVFrame& frame, int index, int framesPerSecond) {
  const int bars = static_cast<int>(std::size(kBars));
  const int square = std::max(2, frame.height / 4) & ~1;
  const int travel = std::max(1, frame.width - square);
  const int squareX = (index * frame.width / framesPerSecond) % travel & ~1;
  const int squareY = (frame.height - square) / 2 & ~1;
  for (int y = 0; y < frame.height; ++y) {
    std::uint8_t* luma = frame.data[0] + y * frame.linesize[0];
    for (int x = 0; x < frame.width; ++x) {
      const bool inSquare = x >= squareX && x < squareX + square && y >= squareY && y < squareY + square;
      luma[x] = inSquare ? 250 : kBars[x * bars / frame.width][0];
    }
  }
  // Each chroma sample covers two luma columns, so 2 * x finds the bar. The square is not drawn
  // here: it only brightens luma and keeps the tint of the bars behind it.
  for (int y = 0; y < frame.height / 2; ++y) {
    std::uint8_t* cb = frame.data[1] + y * frame.linesize[1];
    std::uint8_t* cr = frame.data[2] + y * frame.linesize[2];
    for (int x = 0; x < frame.width / 2; ++x) {
      cb[x] = kBars[2 * x * bars / frame.width][1];
      cr[x] = kBars[2 * x * bars / frame.width][2];
    }
  }
}

// Time runs from the clip's start, not the frame's: 1024 samples hold about 9.39 cycles of the
// tone, so restarting the sine in each frame would click at the joins.
void FillTone(AVFrame& frame, std::int64_t firstSample) {
  for (int i = 0; i < frame.nb_samples; ++i) {
    const double t = static_cast<double>(firstSample + i) / kSampleRate;
    const float value = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 440.0 * t));
    for (int channel = 0; channel < frame.ch_layout.nb_channels; ++channel)
      reinterpret_cast<float*>(frame.extended_data[channel])[i] = value;
  }
}

// `shape` must set the format and the dimensions or sample count, as av_frame_get_buffer sizes the
// planes from them.
FramePtr NewFrame(const std::function<void(AVFrame&)>& shape) {
  FramePtr frame(av_frame_alloc());
  if (!frame) throw MediaError("cannot make the test pattern: out of memory");
  shape(*frame);
  if (const int error = av_frame_get_buffer(frame.get(), 0); error < 0)
    throw MediaError("cannot make the test pattern: " + ErrorText(error));
  return frame;
}

}  // namespace

void WriteTestPatternClip(const std::filesystem::path& path, const TestPatternClip& clip) {
  OutputSettings settings{path.extension().string(), std::nullopt, std::nullopt, 1};
  std::optional<VideoShape> shape;
  if (clip.width > 0) {
    settings.video = VideoSettings{"mpeg4", "MPEG-4", clip.width, clip.height, "yuv420p", 4000000, {}};
    shape = VideoShape{clip.width, clip.height, {1, 1}, {clip.framesPerSecond, 1}};
  }
  if (clip.tone) settings.audio = AudioSettings{"pcm_s16le", "PCM", kSampleRate, 2, 0};
  // The clip is written under its final name, so `path` serves as both names. A single empty label
  // asks for one audio track.
  MediaWriter writer(path, path, settings, shape,
                     clip.tone ? std::vector<TrackLabel>(1) : std::vector<TrackLabel>());

  FramePtr picture;
  if (shape)
    picture = NewFrame([&](AVFrame& frame) {
      frame.format = AV_PIX_FMT_YUV420P;
      frame.width = clip.width;
      frame.height = clip.height;
    });
  FramePtr sound;
  if (clip.tone)
    sound = NewFrame([](AVFrame& frame) {
      frame.format = AV_SAMPLE_FMT_FLTP;
      frame.sample_rate = kSampleRate;
      frame.nb_samples = kSamplesPerFrame;
      av_channel_layout_default(&frame.ch_layout, 2);
    });

  const int frames = shape ? static_cast<int>(std::lround(clip.seconds * clip.framesPerSecond)) : 0;
  const std::int64_t samples = std::llround(clip.seconds * kSampleRate);
  std::int64_t samplesWritten = 0;
  // Sound may outlast the rounded picture count: 1.01 s at 25 frames per second is 25 pictures but
  // 48480 samples, so a further pass writes the last 480 without a picture.
  for (int index = 0; index < frames || (clip.tone && samplesWritten < samples); ++index) {
    if (index < frames) {
      // The writer's filter may still hold a reference to the last picture; drawing over shared
      // data would change it there, so a shared buffer is replaced by a copy first.
      if (const int error = av_frame_make_writable(picture.get()); error < 0)
        throw MediaError("cannot make the test pattern: " + ErrorText(error));
      DrawPattern(*picture, index, clip.framesPerSecond);
      writer.WriteVideo(*picture, static_cast<double>(index) / clip.framesPerSecond);
    }
    // The sound up to the end of this picture (or in steps without one).
    const std::int64_t until =
        frames > 0 ? std::min(samples, (index + 1) * std::int64_t{kSampleRate} / clip.framesPerSecond) : samples;
    while (clip.tone && samplesWritten < until) {
      if (const int error = av_frame_make_writable(sound.get()); error < 0)
        throw MediaError("cannot make the test pattern: " + ErrorText(error));
      // At 25 frames per second a picture lasts 1920 samples, sent as 1024 and then 896.
      sound->nb_samples = static_cast<int>(std::min<std::int64_t>(kSamplesPerFrame, until - samplesWritten));
      FillTone(*sound, samplesWritten);
      sound->pts = samplesWritten;
      writer.WriteAudio(*sound, static_cast<double>(samplesWritten) / kSampleRate);
      samplesWritten += sound->nb_samples;
      // Back to full size before the next av_frame_make_writable, which allocates by this count
      // when it has to copy: a buffer made for 896 samples could not take the next 1024.
      sound->nb_samples = kSamplesPerFrame;
    }
  }
  writer.Finish();
}

}  // namespace ozrin::media
