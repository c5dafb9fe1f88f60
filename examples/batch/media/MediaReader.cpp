#include "MediaReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// "video stream (avs2)", "subtitle stream (dvd_subtitle, fre, \"Signs\")".
std::string StreamDescription(const AVStream& stream) {
  const char* type = av_get_media_type_string(stream.codecpar->codec_type);
  std::string text = std::string(type ? type : "unknown") + " stream (" + avcodec_get_name(stream.codecpar->codec_id);
  const TrackLabel label = LabelOf(stream);
  if (!label.language.empty()) text += ", " + label.language;
  if (!label.title.empty()) text += ", \"" + label.title + "\"";
  return text + ")";
}

bool IsTextSubtitle(const AVStream& stream) {
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream.codecpar->codec_id);
  return descriptor && (descriptor->props & AV_CODEC_PROP_TEXT_SUB);
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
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

  const std::span streams(format->streams, format->nb_streams);
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0 && !(format->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    const AVCodecParameters& picture = *format->streams[video]->codecpar;
    if (picture.width > 0 && picture.height > 0 &&
        av_image_check_size(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), 0,
                            nullptr) < 0)
      ThrowFrameTooLarge({static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height)});
    video_.stream = format->streams[video];
    if (!OpenDecoder(video_, threads)) video_ = {};
  }
  for (AVStream* stream : streams) {
    const AVMediaType type = stream->codecpar->codec_type;
    const bool text = type == AVMEDIA_TYPE_SUBTITLE && IsTextSubtitle(*stream);
    if (type == AVMEDIA_TYPE_SUBTITLE && !text) {
      subtitleStreams_.push_back({StreamDescription(*stream), false});
      continue;
    }
    if (type != AVMEDIA_TYPE_AUDIO && !text) continue;
    std::vector<Stream>& kind = text ? subtitles_ : audio_;
    Stream opened{stream, nullptr, Kind::kAudio, kind.size()};
    if (!OpenDecoder(opened, threads)) continue;
    kind.push_back(std::move(opened));
    if (text) subtitleStreams_.push_back({StreamDescription(*stream), true});
  }
  if (!video_.decoder && audio_.empty()) throw MediaError("the source holds no video or audio that can be decoded");
  byIndex_.assign(format->nb_streams, nullptr);
  if (video_.decoder) byIndex_[video_.stream->index] = &video_;
  for (std::vector<Stream>* kind : {&audio_, &subtitles_})
    for (Stream& stream : *kind) byIndex_[stream.stream->index] = &stream;
}

int MediaReader::Interrupted(void* reader) { return static_cast<MediaReader*>(reader)->stopRequested_.load(); }

bool MediaReader::OpenDecoder(Stream& stream, int threads) {
  const AVCodec* codec = avcodec_find_decoder(stream.stream->codecpar->codec_id);
  if (!codec) {
    leftOut_.push_back({StreamDescription(*stream.stream), "the media libraries cannot decode it"});
    return false;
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
  stream.decoder = std::move(decoder);
  return true;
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

std::vector<TrackLabel> MediaReader::AudioTracks() const {
  std::vector<TrackLabel> labels;
  for (const Stream& stream : audio_) labels.push_back(LabelOf(*stream.stream));
  return labels;
}

std::vector<SubtitleTrack> MediaReader::SubtitleTracks() const {
  std::vector<SubtitleTrack> tracks;
  for (const Stream& stream : subtitles_) {
    const AVCodecContext& decoder = *stream.decoder;
    tracks.push_back({LabelOf(*stream.stream),
                      decoder.subtitle_header ? std::string(reinterpret_cast<const char*>(decoder.subtitle_header),
                                                            static_cast<std::size_t>(decoder.subtitle_header_size))
                                              : std::string()});
  }
  return tracks;
}

void MediaReader::LeaveOutSubtitles() {
  for (Stream& stream : subtitles_) byIndex_[stream.stream->index] = nullptr;
  subtitles_.clear();
}

double MediaReader::DurationSeconds() const {
  return format_->duration == AV_NOPTS_VALUE || format_->duration < 0
             ? 0.0
             : static_cast<double>(format_->duration) / AV_TIME_BASE;
}

double MediaReader::SecondsOf(const AVStream& stream, std::int64_t time) const {
  const std::int64_t start = format_->start_time == AV_NOPTS_VALUE ? 0 : format_->start_time;
  return static_cast<double>(time) * av_q2d(stream.time_base) - static_cast<double>(start) / AV_TIME_BASE;
}

void MediaReader::FollowOn(const AVStream& stream, AVPacket& packet) {
  const std::int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (time == AV_NOPTS_VALUE) return;
  // The packet's time with its stream's shift so far; where that lies far
  // from the latest read, the stream has crossed a jump: the one another
  // stream crossed first (its packets come a little apart from the others'
  // in the source), else a new one, which moves the packet (and all that
  // follow) to where the reading is.
  constexpr auto kJump = static_cast<std::int64_t>(kJumpSeconds * AV_TIME_BASE);
  const auto near = [&](std::int64_t at) { return at <= latestRead_ + kJump && at >= latestRead_ - kJump; };
  const std::int64_t raw = av_rescale_q(time, stream.time_base, AV_TIME_BASE_Q);
  std::int64_t& streamShift = streamShift_[static_cast<std::size_t>(stream.index)];
  if (latestRead_ != AV_NOPTS_VALUE && !near(raw + streamShift)) {
    if (!near(raw + jumpShift_)) jumpShift_ = latestRead_ - raw;
    streamShift = jumpShift_;
  }
  const std::int64_t shift = av_rescale_q(streamShift, AV_TIME_BASE_Q, stream.time_base);
  if (packet.pts != AV_NOPTS_VALUE) packet.pts += shift;
  if (packet.dts != AV_NOPTS_VALUE) packet.dts += shift;
  const std::int64_t end = av_rescale_q(time + shift + packet.duration, stream.time_base, AV_TIME_BASE_Q);
  latestRead_ = latestRead_ == AV_NOPTS_VALUE ? end : std::max(latestRead_, end);
}

void MediaReader::NoteRead(const AVStream& stream, const AVPacket& packet) {
  const std::int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (time != AV_NOPTS_VALUE) secondsRead_ = std::max(secondsRead_, SecondsOf(stream, time + packet.duration));
}

bool MediaReader::ReadAll(const FrameHandler& handler, const SubtitleHandler& subtitles) {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw MediaError("cannot read the source: out of memory");
  timesMayJump_ = (format_->iformat->flags & AVFMT_TS_DISCONT) != 0;
  streamShift_.assign(format_->nb_streams, 0);
  for (;;) {
    const int read = av_read_frame(format_.get(), packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) {
      // Once frames came, a read error ends the reading as the end would,
      // and Damage says so.
      if (read == AVERROR_EXIT || framesDecoded_ == 0) ThrowReadError(read);
      readError_ = ErrorText(read);
      break;
    }
    const auto index = static_cast<std::size_t>(packet->stream_index);
    Stream* stream = index < byIndex_.size() ? byIndex_[index] : nullptr;
    // Every stream counts for how far the reading reaches, as the duration
    // the source states counts them all; the packets of a stream not
    // decoded are dropped once noted. In a container whose times may jump,
    // every stream's times follow on across a jump, shifted before decoding
    // so that the frames a decoder still holds follow on too.
    if (index < byIndex_.size()) {
      if (timesMayJump_) FollowOn(*format_->streams[index], *packet);
      NoteRead(*format_->streams[index], *packet);
    }
    if (stream) {
      const bool goOn = stream->stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE
                            ? DecodeSubtitle(*stream, packet.get(), subtitles)
                            : Decode(*stream, packet.get(), handler);
      if (!goOn) return false;
    }
    av_packet_unref(packet.get());
    if (stopRequested_) throw MediaCancelled();
  }
  if (video_.decoder && !Decode(video_, nullptr, handler)) return false;
  for (Stream& stream : audio_)
    if (!Decode(stream, nullptr, handler)) return false;
  if (framesDecoded_ == 0) throw MediaError("cannot read the source: no frame of it could be decoded");
  return true;
}

bool MediaReader::Decode(Stream& stream, const AVPacket* packet, const FrameHandler& handler) {
  // A decoder that holds too much takes the packet once its frames are out;
  // a packet it refuses as damaged is skipped, and the stream goes on.
  for (;;) {
    const int sent = avcodec_send_packet(stream.decoder.get(), packet);
    if (!Drain(stream, handler)) return false;
    if (sent == AVERROR(EAGAIN)) continue;
    if (sent < 0 && sent != AVERROR_EOF && packet) ++undecodable_;
    return true;
  }
}

bool MediaReader::Drain(Stream& stream, const FrameHandler& handler) {
  const Kind kind = &stream == &video_ ? Kind::kVideo : Kind::kAudio;
  for (;;) {
    const int received = avcodec_receive_frame(stream.decoder.get(), frame_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) {  // a frame that could not be decoded is skipped
      ++undecodable_;
      return true;
    }
    ++framesDecoded_;
    const std::int64_t pts = frame_->best_effort_timestamp;
    const double seconds = pts == AV_NOPTS_VALUE ? 0.0 : SecondsOf(*stream.stream, pts);
    // The pixel shape by the rule that sized the output's frame (Video()):
    // the container's, when it states one, over the picture's own.
    if (kind == Kind::kVideo)
      frame_->sample_aspect_ratio = av_guess_sample_aspect_ratio(format_.get(), stream.stream, frame_.get());
    const bool goOn = handler(kind, stream.track, *frame_, seconds);
    av_frame_unref(frame_.get());
    if (!goOn) return false;
  }
}

bool MediaReader::DecodeSubtitle(Stream& stream, AVPacket* packet, const SubtitleHandler& handler) {
  ScopedSubtitle decoded;
  const AVSubtitle& cue = decoded.cue;
  int got = 0;
  if (avcodec_decode_subtitle2(stream.decoder.get(), &decoded.cue, &got, packet) < 0) {
    ++undecodable_;
    return true;
  }
  if (!got) return true;
  const std::int64_t start = format_->start_time == AV_NOPTS_VALUE ? 0 : format_->start_time;
  const double seconds =
      cue.pts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(cue.pts - start) / AV_TIME_BASE;
  return !handler || handler(stream.track, cue, seconds);
}

std::string MediaReader::Damage() const {
  // What the source says it lasts: its streams' own durations where they
  // state them, else the container's; its end shifted as the jumps shifted
  // the latest packets, as the reading's reach is.
  double stated = 0;
  const double shifted = static_cast<double>(jumpShift_) / AV_TIME_BASE;
  const bool estimated = format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  for (const Stream* stream : byIndex_) {
    if (!stream) continue;
    const AVStream& read = *stream->stream;
    const double end = read.duration > 0 ? SecondsOf(read, (read.start_time == AV_NOPTS_VALUE ? 0 : read.start_time) +
                                                                read.duration)
                                         : DurationSeconds();
    stated = std::max(stated, end + shifted);
  }
  const bool cutShort = !estimated && stated > 0 && secondsRead_ < stated - kShortfallSeconds;
  if (!cutShort && undecodable_ == 0 && readError_.empty()) return {};
  std::string text = "the source is damaged: " + Seconds(std::min(secondsRead_, stated > 0 ? stated : secondsRead_));
  if (stated > 0 && !estimated) text += " of " + Seconds(stated);
  text += " read";
  if (!readError_.empty()) text += ", reading stopped: " + readError_;
  if (undecodable_ > 0)
    text += ", " + std::to_string(undecodable_) + (undecodable_ == 1 ? " packet" : " packets") + " could not be decoded";
  return text;
}

}  // namespace ozrin::media
