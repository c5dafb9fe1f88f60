/*
 * Reads finished media files back through libavformat and libavcodec so that tests can check them.
 * One path gathers a file's container and stream facts, then makes a single pass over its packets
 * to count the video's packets, collect subtitle cues and measure where the decoded sound is loud.
 * The other decodes one video stream into 8-bit luma pictures. In both, decoders are fed packet by
 * packet, emptied after each one and flushed at the end of the file, since they may hold frames
 * back. A file that cannot be read gives an empty result rather than an error.
 */
#include "MediaProbe.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace ozr::testing {
namespace {

std::string FieldOrderName(AVFieldOrder order) {
  switch (order) {
    case AV_FIELD_PROGRESSIVE: return "progressive";
    case AV_FIELD_TT: return "tt";
    case AV_FIELD_BB: return "bb";
    case AV_FIELD_TB: return "tb";
    case AV_FIELD_BT: return "bt";
    default: return "unknown";
  }
}

// The size of sample `index` of `channel` in `frame`, as a share of full
// scale (0 to 1); 0 for a sample format it does not read.
double SampleSize(const AVFrame& frame, int channel, int index) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format);
  const int channels = frame.ch_layout.nb_channels;
  // Planar formats keep one buffer per channel, packed ones interleave all channels in the first.
  // In packed stereo, sample 3 of channel 1 is at 3 * 2 + 1 = 7.
  const std::uint8_t* data = frame.extended_data[planar ? channel : 0];
  const int at = planar ? index : index * channels + channel;
  // Taking the packed equivalent lets one case serve both layouts, as the layout is already
  // settled in `data` and `at`.
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT: return std::abs(reinterpret_cast<const float*>(data)[at]);
    case AV_SAMPLE_FMT_DBL: return std::abs(reinterpret_cast<const double*>(data)[at]);
    // The division comes before the absolute value, so the lowest sample, -32768, gives exactly
    // 1.0 and cannot overflow.
    case AV_SAMPLE_FMT_S16: return std::abs(reinterpret_cast<const std::int16_t*>(data)[at] / 32768.0);
    case AV_SAMPLE_FMT_S32: return std::abs(reinterpret_cast<const std::int32_t*>(data)[at] / 2147483648.0);
    default: return 0;
  }
}

// Adds the loud stretches of decoded `frame` of `stream` to `loud`.
void NoteLoudSound(const AVStream& stream, const AVFrame& frame, std::vector<std::pair<double, double>>& loud) {
  constexpr double kWindowSeconds = 0.01;
  constexpr double kLoud = 0.05;
  constexpr double kJoinSeconds = 0.05;
  // Without a timestamp or a rate the sound has no place in time, so the frame adds nothing.
  if (frame.best_effort_timestamp == AV_NOPTS_VALUE || frame.sample_rate <= 0) return;
  const double start = static_cast<double>(frame.best_effort_timestamp) * av_q2d(stream.time_base);
  // At 48000 Hz a window is 480 samples. The lower bound of 1 keeps the loop below advancing at
  // very low rates.
  const int window = std::max(1, static_cast<int>(frame.sample_rate * kWindowSeconds));
  for (int first = 0; first < frame.nb_samples; first += window) {
    // Windows start afresh in each frame and the last may be short: 1024 samples at 48000 Hz split
    // into 480, 480 and 64.
    const int last = std::min(frame.nb_samples, first + window);
    double peak = 0;
    for (int channel = 0; channel < frame.ch_layout.nb_channels; ++channel)
      for (int i = first; i < last; ++i) peak = std::max(peak, SampleSize(frame, channel, i));
    if (peak <= kLoud) continue;
    const double from = start + static_cast<double>(first) / frame.sample_rate;
    const double to = start + static_cast<double>(last) / frame.sample_rate;
    // After a stretch ending at 1.00 s, a loud window from 1.03 s extends it and one from 1.06 s
    // starts a new one. The maximum keeps a window that overlaps the stretch from pulling its end
    // back.
    if (!loud.empty() && from - loud.back().second < kJoinSeconds)
      loud.back().second = std::max(loud.back().second, to);
    else
      loud.emplace_back(from, to);
  }
}

}  // namespace

std::optional<MediaProbe> ProbeMedia(const std::filesystem::path& path) {
  AVFormatContext* format = nullptr;
  // On failure avformat_open_input frees the context itself, so there is nothing to close here.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::optional<MediaProbe> probe;
  // The probe is created only once the streams are known; if that fails, the result stays empty
  // but the input is still closed below.
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    probe.emplace();
    if (const AVDictionaryEntry* brand = av_dict_get(format->metadata, "major_brand", nullptr, 0))
      probe->majorBrand = brand->value;
    probe->durationSeconds =
        format->duration == AV_NOPTS_VALUE ? 0 : static_cast<double>(format->duration) / AV_TIME_BASE;
    int videoIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVStream* stream = format->streams[i];
      const AVCodecParameters* codec = stream->codecpar;
      const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0);
      const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0);
      const AVDictionaryEntry* handler = av_dict_get(stream->metadata, "handler_name", nullptr, 0);
      const char* type = av_get_media_type_string(codec->codec_type);
      // One entry per stream, in index order, so that `streams[i]` describes `format->streams[i]`;
      // the packet loop files cues and loud stretches by that index.
      probe->streams.push_back({type ? type : "unknown", avcodec_get_name(codec->codec_id),
                                codec->codec_type == AVMEDIA_TYPE_AUDIO ? codec->ch_layout.nb_channels : 0,
                                language ? language->value : "", title ? title->value : "",
                                handler ? handler->value : "",
                                (stream->disposition & AV_DISPOSITION_DEFAULT) != 0});
      if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !probe->video) {
        videoIndex = static_cast<int>(i);
        probe->video = MediaProbe::Video{avcodec_get_name(codec->codec_id), codec->width, codec->height,
                                         av_q2d(stream->avg_frame_rate), 0};
        const char* pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(codec->format));
        probe->video->pixelFormat = pixelFormat ? pixelFormat : "";
        const char* profile = avcodec_profile_name(codec->codec_id, codec->profile);
        probe->video->profile = profile ? profile : "";
        probe->video->fieldOrder = FieldOrderName(codec->field_order);
        std::size_t size = 0;
        // The angle is counterclockwise in degrees, so a picture to be shown one clockwise turn on
        // reads as -90.
        if (const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size))
          probe->video->rotation = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
      } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && !probe->audio) {
        probe->audio =
            MediaProbe::Audio{avcodec_get_name(codec->codec_id), codec->ch_layout.nb_channels, codec->sample_rate};
      }
    }
    std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);  // of subtitle and sound streams
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVStream* stream = format->streams[i];
      const AVMediaType type = stream->codecpar->codec_type;
      if (type != AVMEDIA_TYPE_SUBTITLE && type != AVMEDIA_TYPE_AUDIO) continue;
      const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
      if (!codec) continue;
      AVCodecContext* decoder = avcodec_alloc_context3(codec);
      avcodec_parameters_to_context(decoder, stream->codecpar);
      // The decoder needs the packets' time base to give a subtitle's pts in AV_TIME_BASE units,
      // which the cue's start is computed from.
      decoder->pkt_timebase = stream->time_base;
      // Freeing also nulls the pointer, so a stream whose decoder does not open is stored as null
      // and its packets are passed over.
      if (avcodec_open2(decoder, codec, nullptr) < 0)
        avcodec_free_context(&decoder);
      decoders[i] = decoder;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes every frame the decoder has ready, as one packet may yield none or several.
    const auto takeSound = [&](AVCodecContext* decoder, unsigned index) {
      while (avcodec_receive_frame(decoder, frame) >= 0) {
        NoteLoudSound(*format->streams[index], *frame, probe->streams[index].loud);
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == videoIndex) ++probe->video->frames;
      AVCodecContext* decoder = decoders[packet->stream_index];
      if (decoder && decoder->codec_type == AVMEDIA_TYPE_AUDIO) {
        if (avcodec_send_packet(decoder, packet) >= 0) takeSound(decoder, packet->stream_index);
      } else if (decoder) {
        AVSubtitle subtitle{};
        int got = 0;
        if (avcodec_decode_subtitle2(decoder, &subtitle, &got, packet) >= 0 && got) {
          for (unsigned r = 0; r < subtitle.num_rects; ++r) {
            // Bitmap rectangles carry no ASS text and so give no cue.
            if (!subtitle.rects[r]->ass) continue;
            // "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text"
            std::string text = subtitle.rects[r]->ass;
            // Dropping exactly eight fields keeps commas in the text itself:
            // "0,0,Default,,0,0,0,,Hi, you" leaves "Hi, you".
            for (int field = 0; field < 8 && text.find(',') != std::string::npos; ++field)
              text.erase(0, text.find(',') + 1);
            // The pts is in microseconds and the display offset in milliseconds: 200000 with an
            // offset of 0 gives 200.
            const int start = static_cast<int>(av_rescale_q(subtitle.pts, AV_TIME_BASE_Q, {1, 1000})) +
                              static_cast<int>(subtitle.start_display_time);
            probe->streams[packet->stream_index].cues.emplace_back(start, text);
          }
          avsubtitle_free(&subtitle);
        }
      }
      av_packet_unref(packet);
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (!decoders[i] || decoders[i]->codec_type != AVMEDIA_TYPE_AUDIO) continue;
      // A null packet makes the decoder hand over the frames it still holds; without it the last
      // loud stretch could end early.
      avcodec_send_packet(decoders[i], nullptr);
      takeSound(decoders[i], i);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    for (AVCodecContext*& decoder : decoders) avcodec_free_context(&decoder);
  }
  avformat_close_input(&format);
  return probe;
}

std::vector<LumaPicture> DecodeLuma(const std::filesystem::path& path) {
  std::vector<LumaPicture> pictures;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return pictures;
  // Each failure passes down as -1 or null, so the decoding block is skipped and the shared
  // cleanup at the end still runs; both calls there accept null.
  const int index = avformat_find_stream_info(format, nullptr) >= 0
                        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                        : -1;
  const AVCodec* codec = index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
  AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (decoder && avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) >= 0 &&
      avcodec_open2(decoder, codec, nullptr) >= 0) {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto take = [&] {
      while (avcodec_receive_frame(decoder, frame) >= 0) {
        const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        // The first component is luma in YUV formats, and its depth decides how samples are read.
        // A 10-bit 940 is shifted by 2 to 235, which compares directly with 8-bit values.
        const int depth = described->comp[0].depth;
        LumaPicture picture{frame->width, frame->height, {}};
        picture.samples.reserve(static_cast<std::size_t>(frame->width) * frame->height);
        for (int y = 0; y < frame->height; ++y) {
          // Rows are stepped by linesize, which may be wider than the picture because of padding.
          const std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
          for (int x = 0; x < frame->width; ++x)
            picture.samples.push_back(depth > 8 ? static_cast<std::uint8_t>(
                                                      reinterpret_cast<const std::uint16_t*>(row)[x] >> (depth - 8))
                                                : row[x]);
        }
        pictures.push_back(std::move(picture));
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) take();
      av_packet_unref(packet);
    }
    // Decoders that reorder pictures keep some until flushed; without this the last ones would be
    // absent from the result.
    avcodec_send_packet(decoder, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return pictures;
}

}  // namespace ozr::testing
