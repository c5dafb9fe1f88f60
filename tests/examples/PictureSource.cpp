/*
 * Draws a synthetic moving picture and encodes it to a file through the FFmpeg libraries. Each
 * frame is drawn in 8-bit 4:2:0, converted to the encoder's pixel format, encoded, and its packets
 * are handed to the container. The order matters: encoder flags are set before the encoder opens,
 * stream properties before the header is written, and the encoder is drained before the trailer.
 */
#include "PictureSource.h"

#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace ozr::testing {
namespace {

void Check(int result, const std::string& step) {
  if (result < 0) throw std::runtime_error("cannot write the picture source: " + step);
}

constexpr int kDark = 40;
constexpr int kBar = 160;
constexpr int kCorner = 235;

// Frame `index` of `source` in 8-bit 4:2:0, grey.
void Draw(AVFrame& frame, const PictureSource& source, int index) {
  // A sixteenth of the width, but at least 4 pixels: 20 for the default width of 320.
  const int barWidth = std::max(4, source.width / 16);
  for (int y = 0; y < source.height; ++y) {
    const bool laterField = source.interlaced && y % 2 == 1;
    // Odd rows belong to the bottom field, which is half a step ahead. In frame 2 the bar starts
    // at 40 + 2 * 32 = 104 on even rows and at 120 on odd ones.
    const int barLeft = BarLeft(index) + (laterField ? PictureSource::kBarStep / 2 : 0);
    std::uint8_t* row = frame.data[0] + y * frame.linesize[0];
    for (int x = 0; x < source.width; ++x) {
      const bool corner = x < source.width / 8 && y < source.height / 8;
      const bool bar = x >= barLeft && x < barLeft + barWidth && y >= source.height / 4 && y < source.height * 3 / 4;
      // The corner wins where the two would overlap.
      row[x] = corner ? kCorner : bar ? kBar : kDark;
    }
  }
  // 128 is neutral chroma, which keeps the picture grey; both chroma planes have half the width
  // and half the height.
  for (int plane = 1; plane < 3; ++plane)
    for (int y = 0; y < source.height / 2; ++y) std::memset(frame.data[plane] + y * frame.linesize[plane], 128, source.width / 2);
}

}  // namespace

void WritePictureSource(const std::filesystem::path& path, const PictureSource& source) {
  AVFormatContext* format = nullptr;
  Check(avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()), "container");
  const AVCodec* codec = avcodec_find_encoder_by_name(source.encoder.c_str());
  if (!codec) throw std::runtime_error("no encoder " + source.encoder);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  encoder->width = source.width;
  encoder->height = source.height;
  encoder->pix_fmt = av_get_pix_fmt(source.pixelFormat.c_str());
  encoder->time_base = {1, source.framesPerSecond};
  encoder->framerate = {source.framesPerSecond, 1};
  encoder->bit_rate = 20'000'000;
  encoder->thread_count = 1;
  if (source.interlaced) {
    encoder->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    encoder->field_order = AV_FIELD_TT;
  }
  // Such containers keep the codec headers once, up front, so the encoder has to be told before it
  // is opened.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(encoder, codec, nullptr), "encoder " + source.encoder);
  AVStream* stream = avformat_new_stream(format, nullptr);
  // Only a request: writing the header may replace it, which is why packets are rescaled to the
  // stream's time base later.
  stream->time_base = encoder->time_base;
  Check(avcodec_parameters_from_context(stream->codecpar, encoder), "stream");
  if (source.containerPixelWidth > 0)
    stream->sample_aspect_ratio = {source.containerPixelWidth, source.containerPixelHeight};
  if (source.clockwiseTurns != 0) {
    auto* matrix = reinterpret_cast<std::int32_t*>(
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    if (!matrix) throw std::runtime_error("cannot write the picture source: display matrix");
    // av_display_rotation_set's angle reads back with the opposite sign: the
    // stream then reads -90 degrees for one turn, as a camera's file does.
    av_display_rotation_set(matrix, 90.0 * source.clockwiseTurns);
  }
  Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "file");
  AVDictionary* options = nullptr;
  // The image muxer otherwise expects a numbered file name pattern; with "update" it writes to the
  // one path given.
  if (path.extension() == ".png") av_dict_set(&options, "update", "1", 0);
  Check(avformat_write_header(format, &options), "header");
  av_dict_free(&options);

  AVFrame* drawn = av_frame_alloc();
  drawn->format = AV_PIX_FMT_YUV420P;
  drawn->width = source.width;
  drawn->height = source.height;
  Check(av_frame_get_buffer(drawn, 0), "frame");
  AVFrame* converted = av_frame_alloc();
  converted->format = encoder->pix_fmt;
  converted->width = source.width;
  converted->height = source.height;
  Check(av_frame_get_buffer(converted, 0), "frame");
  SwsContext* scaler = sws_getContext(source.width, source.height, AV_PIX_FMT_YUV420P, source.width, source.height,
                                      encoder->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
  AVPacket* packet = av_packet_alloc();
  const auto encode = [&](const AVFrame* frame) {
    Check(avcodec_send_frame(encoder, frame), "encode");
    // The loop normally ends when the encoder wants another frame or, after the flush, has no
    // packets left.
    while (avcodec_receive_packet(encoder, packet) >= 0) {
      // Each picture lasts a frame; without it the container ends the last
      // picture where it begins and readers leave it out.
      if (packet->duration == 0) packet->duration = 1;
      // Packets count in frames, the stream in its own units: at 25 frames a second, a duration of
      // 1 becomes 512 in a 1/12800 time base.
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      Check(av_interleaved_write_frame(format, packet), "write");
    }
  };
  for (int index = 0; index < source.frames; ++index) {
    Draw(*drawn, source, index);
    // The encoder may still hold a reference to the previous picture's buffer, so it must not be
    // overwritten in place.
    Check(av_frame_make_writable(converted), "frame");
    sws_scale(scaler, drawn->data, drawn->linesize, 0, source.height, converted->data, converted->linesize);
    converted->pts = index;
    converted->interlaced_frame = source.interlaced;
    converted->top_field_first = source.interlaced;
    encode(converted);
  }
  // A null frame flushes the encoder; pictures it still holds back would otherwise be missing from
  // the file.
  encode(nullptr);
  Check(av_write_trailer(format), "trailer");
  sws_freeContext(scaler);
  av_packet_free(&packet);
  av_frame_free(&drawn);
  av_frame_free(&converted);
  avcodec_free_context(&encoder);
  avio_closep(&format->pb);
  avformat_free_context(format);
}

}  // namespace ozr::testing
