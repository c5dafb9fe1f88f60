/*
 * Wraps a libavfilter graph that runs from a buffer source, through a textual chain built from the
 * steps, to a buffer sink. The constructor builds and configures the whole graph, so a finished
 * object is ready for pictures. Push feeds the source and Pull drains the sink; one push need not
 * yield one picture, so callers pull until it returns false. The graph is fixed to one input
 * shape, which Takes checks a frame against.
 */
#include "VideoFilter.h"

#include <algorithm>
#include <string>

#include "MediaError.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace ozrin::media {
namespace {

[[noreturn]] void ThrowFilterError(int error) {
  throw MediaError("cannot shape the source's picture for the encoder: " + ErrorText(error));
}

std::string Ratio(AVRational ratio) { return std::to_string(ratio.num) + "/" + std::to_string(ratio.den); }

// The filters between the graph's source and sink, as libavfilter spells a
// chain of them.
std::string Chain(const VideoFilterSteps& steps) {
  // Every step but the last ends in a comma, so optional ones can be left out freely. A plain
  // 320x180 job gives "scale=w=320:h=180:flags=bicubic,format=pix_fmts=yuv420p,setsar=sar=1".
  std::string chain;
  // The fields are the stored picture's rows: the deinterlacer runs before
  // the picture is turned or scaled.
  if (steps.deinterlace) chain += "bwdif=mode=send_frame:parity=auto:deint=interlaced,";
  // Full circles drop out, so 5 turns act as 1. Turning precedes scaling, which makes the steps'
  // width and height those of the turned picture.
  switch (steps.clockwiseTurns % 4) {
    case 1: chain += "transpose=dir=clock,"; break;
    case 2: chain += "hflip,vflip,"; break;
    case 3: chain += "transpose=dir=cclock,"; break;
    default: break;
  }
  chain += "scale=w=" + std::to_string(steps.width) + ":h=" + std::to_string(steps.height) + ":flags=bicubic,";
  // The larger value is taken per side because pad cannot make a picture smaller, and a frame side
  // may be 0. For 606 columns in 1920, x is trunc(1314 / 4) * 2 = 656, where the exact middle,
  // 657, would be odd.
  if (steps.frameWidth > steps.width || steps.frameHeight > steps.height)
    // Centred on even rows and columns, as 4:2:0 pictures need.
    chain += "pad=w=" + std::to_string(std::max(steps.frameWidth, steps.width)) +
             ":h=" + std::to_string(std::max(steps.frameHeight, steps.height)) +
             ":x=trunc((ow-iw)/4)*2:y=trunc((oh-ih)/4)*2:color=black,";
  // The format must be a real one, since AV_PIX_FMT_NONE has no name to put here. setsar comes
  // last because scale may change the sample aspect to preserve the display shape.
  chain += "format=pix_fmts=" + std::string(av_get_pix_fmt_name(steps.format)) + ",setsar=sar=1";
  return chain;
}

}  // namespace

VideoFilter::VideoFilter(const VideoFilterInput& input, const VideoFilterSteps& steps)
    : input_(input), graph_(avfilter_graph_alloc()), pending_(av_frame_alloc()) {
  if (!graph_ || !pending_) throw MediaError("cannot shape the source's picture for the encoder: out of memory");
  // libavfilter wants the thread count before the first filter is added.
  graph_->nb_threads = steps.threads;
  // Libav marks an unknown sample aspect with a zero numerator; such pictures are treated as
  // having square pixels.
  const AVRational aspect = input.sampleAspect.num > 0 && input.sampleAspect.den > 0 ? input.sampleAspect
                                                                                      : AVRational{1, 1};
  const std::string sourceArguments = "video_size=" + std::to_string(input.width) + "x" +
                                      std::to_string(input.height) + ":pix_fmt=" + std::to_string(input.format) +
                                      ":time_base=" + Ratio(input.timeBase) + ":pixel_aspect=" + Ratio(aspect);
  int error = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", sourceArguments.c_str(),
                                           nullptr, graph_.get());
  if (error >= 0)
    error = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                         graph_.get());
  if (error < 0) ThrowFilterError(error);

  AVFilterInOut* outputs = avfilter_inout_alloc();  // the source's pad, where the chain begins
  AVFilterInOut* inputs = avfilter_inout_alloc();   // the sink's pad, where it ends
  if (outputs && inputs) {
    // "in" and "out" are the labels the parser assumes for the unlabelled ends of a chain, which
    // is how it joins the two pads. The names are duplicated because avfilter_inout_free frees
    // them.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    error = avfilter_graph_parse_ptr(graph_.get(), Chain(steps).c_str(), &inputs, &outputs, nullptr);
  } else {
    error = AVERROR(ENOMEM);
  }
  // Parsing leaves these pointing at whatever is still unconnected, possibly null, so they are
  // freed on success and failure alike, before any throw.
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  // Links the filters and negotiates their formats; no picture can pass before this.
  if (error >= 0) error = avfilter_graph_config(graph_.get(), nullptr);
  if (error < 0) ThrowFilterError(error);
}

// A frame that states no sample aspect matches any input. Aspects compare by value, so 2/2 equals
// 1/1.
bool VideoFilter::Takes(const AVFrame& frame) const {
  return frame.width == input_.width && frame.height == input_.height && frame.format == input_.format &&
         (frame.sample_aspect_ratio.num <= 0 || av_cmp_q(frame.sample_aspect_ratio, input_.sampleAspect) == 0);
}

// The time is set on pending_, a second reference to the same picture data, so the caller's frame
// keeps its own pts.
void VideoFilter::Push(const AVFrame* frame, std::int64_t pts) {
  int error = 0;
  if (frame) {
    error = av_frame_ref(pending_.get(), frame);
    pending_->pts = pts;
    // Takes the reference over, whatever the result.
    if (error >= 0) error = av_buffersrc_add_frame_flags(source_, pending_.get(), 0);
    // Leaves pending_ empty on every path, error included, as the next av_frame_ref needs.
    av_frame_unref(pending_.get());
  } else {
    error = av_buffersrc_add_frame_flags(source_, nullptr, 0);
  }
  if (error < 0) ThrowFilterError(error);
}

bool VideoFilter::Pull(AVFrame* frame) {
  const int error = av_buffersink_get_frame(sink_, frame);
  // Both mean no picture now: EAGAIN until more is pushed, EOF for good once the end has been
  // drained.
  if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return false;
  // With a 1/25 input base the deinterlacer's sink counts in 1/50, so picture 3 arrives as 6 and
  // is rescaled to 3.
  if (error < 0) ThrowFilterError(error);
  // The deinterlacer counts in half frames.
  frame->pts = av_rescale_q(frame->pts, av_buffersink_get_time_base(sink_), input_.timeBase);
  return true;
}

}  // namespace ozrin::media
