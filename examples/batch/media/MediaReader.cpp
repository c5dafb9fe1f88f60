#include "MediaReader.h"

#include <optional>
#include <span>
#include <string>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "DisplayRotation.h"
#include "LibraryErrorLog.h"
#include "MediaError.h"

namespace ozrin::media {
namespace {

[[noreturn]] void ThrowReadError(int error) {
  if (error == AVERROR_EXIT) throw MediaCancelled();
  throw MediaError("cannot read the source: " + ErrorText(error));
}

[[noreturn]] void ThrowFrameTooLarge(const FrameSizeRefusal& size) {
  throw MediaError("cannot read the source: the frame it claims (" + std::to_string(size.width) + "x" +
                   std::to_string(size.height) + ") is too large");
}

}  // namespace

MediaReader::MediaReader(const std::filesystem::path& source, int threads, const std::atomic<bool>& stopRequested)
    : stopRequested_(stopRequested), frame_(av_frame_alloc()) {
  AVFormatContext* format = avformat_alloc_context();
  if (!format || !frame_) throw MediaError("cannot read the source: out of memory");
  format->interrupt_callback = {&MediaReader::Interrupted, this};
  // On failure avformat_open_input frees the context itself. A reader that
  // refuses the frame size the source claims says so only in its log (its
  // error code can then be anything, "Device or resource busy" for one).
  {
    const LibraryErrorLog log;
    if (const int error = avformat_open_input(&format, source.c_str(), nullptr, nullptr); error < 0) {
      if (const std::optional<FrameSizeRefusal> refused = log.RefusedFrameSize()) ThrowFrameTooLarge(*refused);
      ThrowReadError(error);
    }
  }
  format_.reset(format);
  if (const int error = avformat_find_stream_info(format, nullptr); error < 0) ThrowReadError(error);

  for (AVStream* stream : std::span(format->streams, format->nb_streams)) stream->discard = AVDISCARD_ALL;
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0 && !(format->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    const AVCodecParameters& picture = *format->streams[video]->codecpar;
    if (picture.width > 0 && picture.height > 0 &&
        av_image_check_size(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), 0,
                            nullptr) < 0)
      ThrowFrameTooLarge({picture.width, picture.height});
    video_.stream = format->streams[video];
    OpenDecoder(video_, threads);
  }
  const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
  if (audio >= 0) {
    audio_.stream = format->streams[audio];
    OpenDecoder(audio_, threads);
  }
  if (!video_.decoder && !audio_.decoder) throw MediaError("the source holds no video or audio that can be decoded");
}

int MediaReader::Interrupted(void* reader) { return static_cast<MediaReader*>(reader)->stopRequested_.load(); }

void MediaReader::OpenDecoder(Stream& stream, int threads) {
  const AVCodec* codec = avcodec_find_decoder(stream.stream->codecpar->codec_id);
  if (!codec) {
    leftOut_.push_back(std::string(av_get_media_type_string(stream.stream->codecpar->codec_type)) + " stream (" +
                       avcodec_get_name(stream.stream->codecpar->codec_id) + ")");
    stream.stream = nullptr;
    return;
  }
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder) throw MediaError("cannot read the source: out of memory");
  if (const int error = avcodec_parameters_to_context(decoder.get(), stream.stream->codecpar); error < 0)
    ThrowReadError(error);
  decoder->pkt_timebase = stream.stream->time_base;
  decoder->thread_count = threads;
  if (const int error = avcodec_open2(decoder.get(), codec, nullptr); error < 0)
    throw MediaError("cannot decode the source's " + std::string(av_get_media_type_string(codec->type)) + " (" +
                     codec->name + "): " + ErrorText(error));
  stream.stream->discard = AVDISCARD_DEFAULT;
  stream.decoder = std::move(decoder);
}

std::optional<VideoShape> MediaReader::Video() const {
  if (!video_.decoder) return std::nullopt;
  VideoShape shape;
  shape.width = video_.decoder->width;
  shape.height = video_.decoder->height;
  const AVRational aspect = av_guess_sample_aspect_ratio(format_.get(), video_.stream, nullptr);
  if (aspect.num > 0 && aspect.den > 0) shape.sampleAspect = aspect;
  const AVRational rate = av_guess_frame_rate(format_.get(), video_.stream, nullptr);
  if (rate.num > 0 && rate.den > 0) shape.frameRate = rate;
  std::size_t matrixSize = 0;
  const std::uint8_t* matrix = av_stream_get_side_data(video_.stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
  if (matrix && matrixSize >= 9 * sizeof(std::int32_t))
    shape.clockwiseTurns = ClockwiseQuarterTurns(reinterpret_cast<const std::int32_t*>(matrix));
  const AVFieldOrder order = video_.stream->codecpar->field_order;
  shape.interlaced = order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
  if (const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(video_.decoder->pix_fmt))
    shape.bitsPerComponent = format->comp[0].depth;
  return shape;
}

double MediaReader::DurationSeconds() const {
  return format_->duration == AV_NOPTS_VALUE || format_->duration < 0
             ? 0.0
             : static_cast<double>(format_->duration) / AV_TIME_BASE;
}

bool MediaReader::ReadAll(const FrameHandler& handler) {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw MediaError("cannot read the source: out of memory");
  for (;;) {
    const int read = av_read_frame(format_.get(), packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) ThrowReadError(read);
    Stream* stream = packet->stream_index == (video_.stream ? video_.stream->index : -1)   ? &video_
                     : packet->stream_index == (audio_.stream ? audio_.stream->index : -1) ? &audio_
                                                                                           : nullptr;
    if (stream && stream->decoder && !Decode(*stream, packet.get(), handler)) return false;
    av_packet_unref(packet.get());
    if (stopRequested_) throw MediaCancelled();
  }
  for (Stream* stream : {&video_, &audio_}) {
    if (stream->decoder && !Decode(*stream, nullptr, handler)) return false;
  }
  if (framesDecoded_ == 0) throw MediaError("cannot read the source: no frame of it could be decoded");
  return true;
}

bool MediaReader::Decode(Stream& stream, const AVPacket* packet, const FrameHandler& handler) {
  const Kind kind = &stream == &video_ ? Kind::kVideo : Kind::kAudio;
  // A decoder that holds too much takes the packet once its frames are out;
  // a packet it refuses as damaged is skipped, and the stream goes on.
  for (;;) {
    const int sent = avcodec_send_packet(stream.decoder.get(), packet);
    if (!Drain(stream, kind, handler)) return false;
    if (sent != AVERROR(EAGAIN)) return true;
  }
}

bool MediaReader::Drain(Stream& stream, Kind kind, const FrameHandler& handler) {
  for (;;) {
    const int received = avcodec_receive_frame(stream.decoder.get(), frame_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return true;  // a frame that could not be decoded is skipped
    ++framesDecoded_;
    const std::int64_t start = format_->start_time == AV_NOPTS_VALUE ? 0 : format_->start_time;
    const std::int64_t pts = frame_->best_effort_timestamp;
    const double seconds = pts == AV_NOPTS_VALUE
                               ? 0.0
                               : pts * av_q2d(stream.stream->time_base) - static_cast<double>(start) / AV_TIME_BASE;
    const bool goOn = handler(kind, *frame_, seconds);
    av_frame_unref(frame_.get());
    if (!goOn) return false;
  }
}

}  // namespace ozrin::media
