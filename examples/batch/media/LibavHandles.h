#pragma once

#include <memory>
#include <string>
#include <type_traits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

// Owning handles for the media libraries' objects, each freed with the
// library's own call, and the text of the libraries' error codes.
namespace ozrin::media {

// Frees an object with `free`, which takes either the object or the address
// of the pointer to it (and clears that pointer).
template <auto free>
struct FreeWith {
  template <class Object>
  void operator()(Object* object) const {
    if constexpr (std::is_invocable_v<decltype(free), Object**>) {
      free(&object);
    } else {
      free(object);
    }
  }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, FreeWith<avcodec_free_context>>;
using FramePtr = std::unique_ptr<AVFrame, FreeWith<av_frame_free>>;
using PacketPtr = std::unique_ptr<AVPacket, FreeWith<av_packet_free>>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FreeWith<avfilter_graph_free>>;
// An opened input: closed with avformat_close_input.
using InputFormatPtr = std::unique_ptr<AVFormatContext, FreeWith<avformat_close_input>>;

// An output being written: its file, when open, is closed before the context
// is freed.
struct OutputFormatFree {
  void operator()(AVFormatContext* format) const {
    if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
    avformat_free_context(format);
  }
};
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatFree>;

// A subtitle cue that a decoder fills, freed with avsubtitle_free when this
// goes, whichever way out is taken (a handler that throws included).
struct ScopedSubtitle {
  AVSubtitle cue{};
  ScopedSubtitle() = default;
  ScopedSubtitle(const ScopedSubtitle&) = delete;
  ScopedSubtitle& operator=(const ScopedSubtitle&) = delete;
  ~ScopedSubtitle() { avsubtitle_free(&cue); }
};

// The libraries' text for an error code ("Invalid data found when processing
// input", "No such file or directory").
inline std::string ErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

}  // namespace ozrin::media
