/*
 * Runs sound through two filter graphs in a row. Push hands a reference to each frame to the
 * converter, remaking it when the sound's shape changes, and MoveConverted at once drains the
 * result into the framing graph, from which Pull reads. The frame moved_ carries sound on both
 * legs and is empty between them. The count samplesFramed_ stamps what enters framing and also
 * tells a new converter where to start. Finish comes after the last Push, and Pull is then called
 * until it returns false.
 */
#include "AudioFilter.h"

#include <cmath>
#include <cstdio>

#include "MediaError.h"

namespace ozrin::media {
namespace {

std::string LayoutText(const AVChannelLayout& layout) {
  char text[256] = {};
  av_channel_layout_describe(&layout, text, sizeof text);
  return text;
}

// Adds a filter named `filter` with `arguments` to `graph`; null on failure,
// with `error` set.
AVFilterContext* AddFilter(AVFilterGraph* graph, const char* filter, const std::string& arguments, int& error) {
  AVFilterContext* context = nullptr;
  error = avfilter_graph_create_filter(&context, avfilter_get_by_name(filter), filter, arguments.c_str(), nullptr,
                                       graph);
  return error < 0 ? nullptr : context;
}

// The arguments of an abuffer source of sound shaped so.
std::string SourceArguments(AVSampleFormat format, int rate, const AVChannelLayout& layout) {
  // With a time base of one over the rate, a timestamp is a plain sample count, which Push and
  // MoveConverted rely on.
  return std::string("sample_fmt=") + av_get_sample_fmt_name(format) + ":sample_rate=" + std::to_string(rate) +
         ":time_base=1/" + std::to_string(rate) + ":channel_layout=" + LayoutText(layout);
}

}  // namespace

// An encoder with the variable frame size capability gets frameSamples_ 0, and MakeFraming then
// sets no size on the sink.
AudioFilter::AudioFilter(const AVCodecContext& encoder, std::string name)
    : name_(std::move(name)),
      format_(encoder.sample_fmt),
      sampleRate_(encoder.sample_rate),
      frameSamples_(encoder.codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE ? 0 : encoder.frame_size),
      moved_(av_frame_alloc()) {
  if (!moved_) Fail(AVERROR(ENOMEM));
  if (const int error = av_channel_layout_copy(&layout_, &encoder.ch_layout); error < 0) Fail(error);
  MakeFraming();
}

AudioFilter::~AudioFilter() {
  av_channel_layout_uninit(&layout_);
  av_channel_layout_uninit(&converterLayout_);
}

void AudioFilter::Fail(int error) const {
  throw MediaError("cannot convert the source's sound for the " + name_ + ": " + ErrorText(error));
}

// The caller owns the result and must release it or pass it on. A failed copy also falls back to
// the default layout.
AVChannelLayout AudioFilter::LayoutOf(const AVFrame& frame) {
  AVChannelLayout layout{};
  if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&layout, &frame.ch_layout) < 0)
    av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
  return layout;
}

void AudioFilter::MakeFraming() {
  framing_.reset(avfilter_graph_alloc());
  if (!framing_) Fail(AVERROR(ENOMEM));
  int error = 0;
  framingIn_ = AddFilter(framing_.get(), "abuffer", SourceArguments(format_, sampleRate_, layout_), error);
  if (framingIn_) framingOut_ = AddFilter(framing_.get(), "abuffersink", "", error);
  if (framingOut_) error = avfilter_link(framingIn_, 0, framingOut_, 0);
  if (error >= 0) error = avfilter_graph_config(framing_.get(), nullptr);
  if (error < 0) Fail(error);
  // With a size of 1024, a converted frame of 1500 samples gives one frame, and 476 samples wait
  // for more sound.
  if (frameSamples_ > 0) av_buffersink_set_frame_size(framingOut_, static_cast<unsigned>(frameSamples_));
}

void AudioFilter::MakeConverter(const AVFrame& frame, AVChannelLayout layout) {
  converter_.reset(avfilter_graph_alloc());
  if (!converter_) Fail(AVERROR(ENOMEM));
  const auto format = static_cast<AVSampleFormat>(frame.format);
  int error = 0;
  converterIn_ = AddFilter(converter_.get(), "abuffer", SourceArguments(format, frame.sample_rate, layout), error);
  // Timestamp matching ("async") fills and cuts; its first sound is placed
  // where the sound before ended (in samples of the incoming rate), the
  // source's start for the first converter.
  const std::string matching =
      "async=1:first_pts=" + std::to_string(av_rescale(samplesFramed_, frame.sample_rate, sampleRate_));
  // At 48000 Hz out and 44100 Hz in, 96000 samples framed give first_pts 88200: two seconds at
  // either rate.
  AVFilterContext* resample = converterIn_ ? AddFilter(converter_.get(), "aresample", matching, error) : nullptr;
  AVFilterContext* shape =
      resample ? AddFilter(converter_.get(), "aformat",
                           std::string("sample_fmts=") + av_get_sample_fmt_name(format_) +
                               ":sample_rates=" + std::to_string(sampleRate_) + ":channel_layouts=" + LayoutText(layout_),
                           error)
               : nullptr;
  converterOut_ = shape ? AddFilter(converter_.get(), "abuffersink", "", error) : nullptr;
  if (converterOut_) error = avfilter_link(converterIn_, 0, resample, 0);
  if (error >= 0) error = avfilter_link(resample, 0, shape, 0);
  if (error >= 0) error = avfilter_link(shape, 0, converterOut_, 0);
  if (error >= 0) error = avfilter_graph_config(converter_.get(), nullptr);
  if (error < 0) {
    // Without a converter, the next Push builds a new one instead of feeding a half-made graph.
    converter_.reset();
    av_channel_layout_uninit(&layout);
    Fail(error);
  }
  av_channel_layout_uninit(&converterLayout_);
  // A plain struct assignment hands over ownership, so the local layout must not be released after
  // it.
  converterLayout_ = layout;
  converterFormat_ = format;
  converterRate_ = frame.sample_rate;
}

void AudioFilter::Push(const AVFrame& frame, double seconds) {
  AVChannelLayout layout = LayoutOf(frame);
  // A comparison that fails returns a negative value and so counts as a change of shape.
  const bool sameShape = converter_ && av_channel_layout_compare(&layout, &converterLayout_) == 0 &&
                         frame.format == converterFormat_ && frame.sample_rate == converterRate_;
  if (!sameShape) {
    if (converter_) MoveConverted(true);  // the sound of the shape before, to its end
    MakeConverter(frame, layout);         // takes the layout over
  } else {
    av_channel_layout_uninit(&layout);
  }
  int error = av_frame_ref(moved_.get(), &frame);
  // The buffer source was made for this layout, so a frame that names no channels must carry the
  // one LayoutOf chose.
  if (error >= 0) error = av_channel_layout_copy(&moved_->ch_layout, &converterLayout_);
  if (error < 0) {
    av_frame_unref(moved_.get());
    Fail(error);
  }
  const bool timed = frame.best_effort_timestamp != AV_NOPTS_VALUE || frame.pts != AV_NOPTS_VALUE;
  // Half a second at 44100 Hz becomes 22050.
  moved_->pts = timed ? std::llround(seconds * frame.sample_rate) : AV_NOPTS_VALUE;
  // Takes the reference over, whatever the result.
  if (error = av_buffersrc_add_frame(converterIn_, moved_.get()); error < 0) Fail(error);
  MoveConverted(false);
}

void AudioFilter::MoveConverted(bool end) {
  if (end) {
    if (const int error = av_buffersrc_add_frame(converterIn_, nullptr); error < 0) Fail(error);
  }
  for (;;) {
    const int got = av_buffersink_get_frame(converterOut_, moved_.get());
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    if (got < 0) Fail(got);
    // Stamped from the running count, so frames of 1024 samples get 0, 1024, 2048. The count is
    // raised before the frame is handed on, which empties moved_.
    moved_->pts = samplesFramed_;
    samplesFramed_ += moved_->nb_samples;
    if (const int error = av_buffersrc_add_frame(framingIn_, moved_.get()); error < 0) Fail(error);
  }
}

// The converter is flushed first, so that its last samples reach the framing graph before that
// graph's input is closed. If nothing was pushed, there is no converter to flush.
void AudioFilter::Finish() {
  if (converter_) MoveConverted(true);
  converter_.reset();
  if (const int error = av_buffersrc_add_frame(framingIn_, nullptr); error < 0) Fail(error);
}

bool AudioFilter::Pull(AVFrame& frame) {
  const int got = av_buffersink_get_frame(framingOut_, &frame);
  if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return false;
  if (got < 0) Fail(got);
  return true;
}

}  // namespace ozrin::media
