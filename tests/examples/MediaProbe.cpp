#include "MediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace ozr::testing {

std::optional<MediaProbe> ProbeMedia(const std::filesystem::path& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::optional<MediaProbe> probe;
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
      if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !probe->video) {
        videoIndex = static_cast<int>(i);
        probe->video = MediaProbe::Video{avcodec_get_name(codec->codec_id), codec->width, codec->height,
                                         av_q2d(stream->avg_frame_rate), 0};
      } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && !probe->audio) {
        probe->audio =
            MediaProbe::Audio{avcodec_get_name(codec->codec_id), codec->ch_layout.nb_channels, codec->sample_rate};
      }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == videoIndex) ++probe->video->frames;
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return probe;
}

}  // namespace ozr::testing
