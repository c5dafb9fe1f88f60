#pragma once

#include <cstdint>
#include <string>

#include "LibavHandles.h"

namespace ozrin::media {

// The conversion of one sound track into what its encoder takes, through the
// media libraries' filters: sound of any sample format, rate and channel
// layout comes in, in frames of any size; out come frames in the encoder's
// sample format, rate and layout, each of the encoder's frame size (only the
// last may be shorter), or as they come for an encoder that takes any size.
//
// The sound keeps its place in time: what comes out starts at the source's
// start and runs on without a break, each incoming frame placed at its time
// from the source's start; a lead-in before the first sound and a gap
// between frames are filled with silence, and sound that overlaps the sound
// before is cut, when they exceed a tenth of a second (the converter's
// threshold; less is left as it comes), except at the first frame of each
// converter, whose place is kept to the millisecond. A frame without a time
// of its own follows the one before.
//
// Two graphs: the converting one (abuffer -> aresample in its timestamp
// matching mode -> aformat -> abuffersink), made for the shape of the
// incoming sound and made again, after the sound before has gone through it,
// when that shape changes (starting where the sound before ended); and the
// framing one (abuffer -> abuffersink with the encoder's frame size), kept
// for the whole track, so that the sound follows on without a gap across a
// change of shape.
//
// Owned by one writer and used on its thread only. Failures throw MediaError
// ("cannot convert the source's sound for the AAC audio: ...").
class AudioFilter {
 public:
  // For `encoder`, opened; `name` names it in messages ("AAC audio").
  AudioFilter(const AVCodecContext& encoder, std::string name);
  ~AudioFilter();
  AudioFilter(const AudioFilter&) = delete;
  AudioFilter& operator=(const AudioFilter&) = delete;

  // Takes `frame`, sound `seconds` after the source's start; its data is
  // referenced, not copied, and the frame itself is left as it is.
  void Push(const AVFrame& frame, double seconds);
  // The end of the track: what the graphs still hold comes out.
  void Finish();
  // Moves the next frame ready into `frame` (which must hold none); false
  // when none is ready yet (or, after Finish, none is left).
  [[nodiscard]] bool Pull(AVFrame& frame);

 private:
  // The layout that `frame` has, or the usual one for its channel count when
  // it does not say which channels it carries.
  static AVChannelLayout LayoutOf(const AVFrame& frame);
  // Makes the converter for sound shaped as `frame` is, in `layout` (taken
  // over), its sound starting where the sound converted before ends.
  void MakeConverter(const AVFrame& frame, AVChannelLayout layout);
  void MakeFraming();
  // Moves the converted sound into the framing graph; with `end`, first tells
  // the converter that no more sound comes.
  void MoveConverted(bool end);
  [[noreturn]] void Fail(int error) const;

  const std::string name_;
  const AVSampleFormat format_;
  const int sampleRate_;
  AVChannelLayout layout_{};
  const int frameSamples_;  // 0: any size

  FilterGraphPtr converter_;
  AVFilterContext* converterIn_ = nullptr;  // owned by converter_
  AVFilterContext* converterOut_ = nullptr;
  AVChannelLayout converterLayout_{};  // the incoming shape converter_ was made for
  AVSampleFormat converterFormat_ = AV_SAMPLE_FMT_NONE;
  int converterRate_ = 0;

  FilterGraphPtr framing_;
  AVFilterContext* framingIn_ = nullptr;  // owned by framing_
  AVFilterContext* framingOut_ = nullptr;
  std::int64_t samplesFramed_ = 0;  // converted, from the source's start
  FramePtr moved_;
};

}  // namespace ozrin::media
