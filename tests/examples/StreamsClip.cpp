/*
 * Encodes small synthetic pictures, tones and subtitles with FFmpeg and muxes them into one file.
 * A writer object first creates the streams and the container header, then encodes each stream
 * whole, and finishes with the trailer. Every packet is converted to its stream's time base,
 * shifted by the clip's time jump and handed to the interleaving muxer, which orders it among the
 * other streams. One packet and one frame are reused throughout, so the steps must run one at a
 * time. A backward jump is made from two separately written files whose bytes are joined.
 */
#include "StreamsClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <FileBytes.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace ozr::testing {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kFramesPerSecond = 10;
// Must stay even: the 4:2:0 chroma planes are half this size, 32 x 32.
constexpr int kPictureSide = 64;

// The style sheet the text subtitle encoders take their styles from.
constexpr char kSubtitleHeader[] =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n"
    "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Sans,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\r\n\r\n"
    "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";

// FFmpeg reports errors as negative numbers, so zero and positive results, such as an encoded
// size, pass.
void Check(int result, const std::string& step) {
  if (result < 0) throw std::runtime_error("cannot write the test source: " + step);
}

struct ContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using Context = std::unique_ptr<AVCodecContext, ContextFree>;

// One stream being written and, unless its packets are filler, its encoder.
struct Track {
  // Owned by the format context and freed with it; only the encoder belongs to the track.
  AVStream* stream = nullptr;
  Context encoder;
};

// Good for one file: the constructor leaves the header written, and WriteAll may then be called
// once. The clip is held by reference and has to outlive the writer.
class Writer {
 public:
  Writer(const std::filesystem::path& path, const StreamsClip& clip) : clip_(clip) {
    Check(avformat_alloc_output_context2(&format_, nullptr, nullptr, path.c_str()), "container");
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    // All streams must exist before the header is written. They are added in the clip's order,
    // which lets WriteAll pair each track with its description by index.
    if (clip.video) video_ = AddVideo();
    for (const StreamsClip::Sound& sound : clip.sounds) sounds_.push_back(AddSound(sound));
    for (const StreamsClip::Subtitle& subtitle : clip.subtitles) subtitles_.push_back(AddSubtitle(subtitle));
    // The streams are written one after the other, each whole: the writer
    // puts their packets in time order however far apart their times lie
    // (across a jump too), as a source's own writer would.
    format_->max_interleave_delta = 0;
    Check(avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE), "open");
    AVDictionary* options = nullptr;
    if (clip.indexAtStart) av_dict_set(&options, "movflags", "+faststart", 0);
    const int written = avformat_write_header(format_, &options);
    // The muxer takes the options it knows out of the dictionary and leaves the rest there, so
    // what remains is freed here, before a failed header can throw.
    av_dict_free(&options);
    Check(written, "header");
  }
  ~Writer() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    // WriteAll's avio_closep sets this pointer to null, so the file is closed here only when
    // writing stopped early.
    if (format_->pb) avio_closep(&format_->pb);
    avformat_free_context(format_);
  }

  void WriteAll() {
    if (video_.encoder) WritePictures();
    for (std::size_t i = 0; i < sounds_.size(); ++i) WriteSound(sounds_[i], clip_.sounds[i]);
    for (std::size_t i = 0; i < subtitles_.size(); ++i) WriteSubtitles(subtitles_[i], clip_.subtitles[i]);
    // The trailer also flushes the packets the muxer still holds for interleaving, so it has to
    // follow the last stream and precede the close.
    Check(av_write_trailer(format_), "trailer");
    Check(avio_closep(&format_->pb), "close");
  }

 private:
  AVStream* NewStream(AVCodecContext* encoder, const std::string& language, const std::string& title) {
    AVStream* stream = avformat_new_stream(format_, nullptr);
    if (!stream) throw std::runtime_error("cannot write the test source: out of memory");
    if (encoder) {
      // The encoder must already be open, since opening it fills in parameters such as the
      // extradata copied here. Without an encoder the caller sets the codec parameters itself.
      Check(avcodec_parameters_from_context(stream->codecpar, encoder), "stream parameters");
      // Only a hint: writing the header may replace it with a time base the container prefers.
      // Later code therefore reads the stream's time base again instead of assuming the encoder's.
      stream->time_base = encoder->time_base;
    }
    if (!language.empty()) av_dict_set(&stream->metadata, "language", language.c_str(), 0);
    if (!title.empty()) av_dict_set(&stream->metadata, "title", title.c_str(), 0);
    return stream;
  }

  Context NewEncoder(const AVCodec* codec, const std::string& name) {
    if (!codec) throw std::runtime_error("cannot write the test source: no encoder for " + name);
    Context encoder(avcodec_alloc_context3(codec));
    // Containers with this flag keep codec setup data in their own header rather than in the
    // packets. The encoder has to know this before it is opened.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return encoder;
  }

  Track AddVideo() {
    Track track;
    track.encoder = NewEncoder(avcodec_find_encoder(AV_CODEC_ID_MPEG4), "mpeg4");
    track.encoder->width = track.encoder->height = kPictureSide;
    track.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture, so a picture's index is its timestamp.
    track.encoder->time_base = {1, kFramesPerSecond};
    track.encoder->framerate = {kFramesPerSecond, 1};
    Check(avcodec_open2(track.encoder.get(), nullptr, nullptr), "video encoder");
    track.stream = NewStream(track.encoder.get(), "", "");
    return track;
  }

  Track AddSound(const StreamsClip::Sound& sound) {
    Track track;
    const AVCodec* codec = avcodec_find_encoder_by_name(clip_.soundEncoder.c_str());
    track.encoder = NewEncoder(codec, clip_.soundEncoder);
    // NewEncoder has already thrown if the codec is null, so this read is valid. WriteSound fills
    // planar float or 16-bit interleaved samples only, so the encoder's first format must be one
    // of these.
    track.encoder->sample_fmt = codec->sample_fmts[0];
    track.encoder->sample_rate = kSampleRate;
    av_channel_layout_default(&track.encoder->ch_layout, sound.channels);
    // One tick per sample, so a sample's position is its timestamp.
    track.encoder->time_base = {1, kSampleRate};
    Check(avcodec_open2(track.encoder.get(), nullptr, nullptr), "sound encoder");
    track.stream = NewStream(track.encoder.get(), sound.language, sound.title);
    return track;
  }

  Track AddSubtitle(const StreamsClip::Subtitle& subtitle) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(subtitle.codec.c_str());
    if (!descriptor) throw std::runtime_error("cannot write the test source: no codec " + subtitle.codec);
    Track track;
    if (descriptor->props & AV_CODEC_PROP_TEXT_SUB) {
      track.encoder = NewEncoder(avcodec_find_encoder(descriptor->id), subtitle.codec);
      track.encoder->time_base = {1, 1000};
      // The context frees this header along with itself, so it needs a copy from FFmpeg's
      // allocator, not a pointer to the constant.
      track.encoder->subtitle_header = reinterpret_cast<std::uint8_t*>(av_strdup(kSubtitleHeader));
      track.encoder->subtitle_header_size = static_cast<int>(std::strlen(kSubtitleHeader));
      Check(avcodec_open2(track.encoder.get(), nullptr, nullptr), "subtitle encoder");
      track.stream = NewStream(track.encoder.get(), subtitle.language, subtitle.title);
    } else {
      // No encoder is made for a bitmap codec. The empty encoder pointer later tells
      // WriteSubtitles to build the packets by hand.
      track.stream = NewStream(nullptr, subtitle.language, subtitle.title);
      track.stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
      track.stream->codecpar->codec_id = descriptor->id;
      track.stream->codecpar->width = kPictureSide;
      track.stream->codecpar->height = kPictureSide;
      track.stream->time_base = {1, 1000};
    }
    return track;
  }

  // Stamps `packet` of `stream` with the clip's jump: later from the jump
  // on, or, for a jump back, later before it. A packet falls on the side of
  // its middle (an encoder's delay puts its first packet a little before 0).
  void Jump(const AVStream& stream, AVPacket& packet) const {
    if (clip_.jumpSeconds == 0 || packet.pts == AV_NOPTS_VALUE) return;
    // With a jump from 0 and a time base of 1/48000, a packet at -481 lasting 1152 has its middle
    // at 95 ticks, so it counts as after the jump although it starts before 0.
    const double middle = (static_cast<double>(packet.pts) + static_cast<double>(packet.duration) / 2) *
                          av_q2d(stream.time_base);
    const bool after = middle >= clip_.jumpFromSeconds;
    const double seconds = after ? std::max(clip_.jumpSeconds, 0.0) : std::max(-clip_.jumpSeconds, 0.0);
    // A jump of 3600 seconds in a 1/90000 time base adds 324000000 ticks. Adding the same offset
    // to pts and dts keeps the distance between them.
    const std::int64_t offset = std::llround(seconds / av_q2d(stream.time_base));
    packet.pts += offset;
    if (packet.dts != AV_NOPTS_VALUE) packet.dts += offset;
  }

  // Sends `frame` (nullptr: the end) to the track's encoder and writes what
  // comes out.
  void Encode(Track& track, const AVFrame* frame) {
    // A null frame starts draining, after which the encoder takes no more frames, so each track is
    // ended once.
    Check(avcodec_send_frame(track.encoder.get(), frame), "encode");
    // One frame may yield no packet or several, as encoders can hold frames back; the loop stops
    // when nothing more is ready.
    while (avcodec_receive_packet(track.encoder.get(), packet_) == 0) {
      // This must come before Jump, which reads the packet's times in the stream's time base.
      // Picture 3 in 1/10 becomes 27000 in 1/90000.
      av_packet_rescale_ts(packet_, track.encoder->time_base, track.stream->time_base);
      Jump(*track.stream, *packet_);
      packet_->stream_index = track.stream->index;
      // The muxer takes over the packet's data and leaves the packet blank, ready for the next
      // receive.
      Check(av_interleaved_write_frame(format_, packet_), "packet");
    }
  }

  void WritePictures() {
    const int frames = static_cast<int>(std::lround(clip_.seconds * kFramesPerSecond));
    for (int index = 0; index < frames; ++index) {
      // The encoder may still refer to the last picture's buffer, so the frame lets go of it and
      // gets a new one instead of overwriting it.
      av_frame_unref(frame_);
      frame_->format = AV_PIX_FMT_YUV420P;
      frame_->width = frame_->height = kPictureSide;
      Check(av_frame_get_buffer(frame_, 0), "picture");
      // Luma steps by 20 per picture from 16 to 196 and starts again after ten: picture 3 has 76,
      // picture 10 has 16. Chroma stays at 128, which is grey. Whole rows are filled, including
      // any padding in linesize.
      for (int plane = 0; plane < 3; ++plane)
        std::memset(frame_->data[plane], plane == 0 ? 16 + 20 * index % 200 : 128,
                    static_cast<std::size_t>(frame_->linesize[plane]) * (plane == 0 ? kPictureSide : kPictureSide / 2));
      frame_->pts = index;
      Encode(video_, frame_);
    }
    Encode(video_, nullptr);
  }

  // The tone from the sound's start to the clip's end, its gap left out;
  // each frame's time is its first sample's.
  void WriteSound(Track& track, const StreamsClip::Sound& sound) {
    AVCodecContext& encoder = *track.encoder;
    // A frame size of 0 means the encoder takes any number of samples, as PCM does, so a size is
    // chosen here.
    const int frameSamples = encoder.frame_size > 0 ? encoder.frame_size : 1024;
    const std::int64_t samples = std::llround(clip_.seconds * kSampleRate);
    const std::int64_t gapFrom = std::llround(sound.gapFromSeconds * kSampleRate);
    const std::int64_t gapTo = gapFrom + std::llround(sound.gapSeconds * kSampleRate);
    for (std::int64_t done = std::llround(sound.startSeconds * kSampleRate); done < samples; done += frameSamples) {
      // Gaps are checked at frame starts. With 1024-sample frames from 0 and a gap from 24000 to
      // 36000, the frame at 23552 is still written whole, then 24576 falls in the gap and moves to
      // 36000. A gap of length 0 never matches.
      if (done >= gapFrom && done < gapTo) done = gapTo;
      // The gap may reach past the clip's end. Otherwise frames stay full-sized, so the last may
      // run over: one second in 1024-sample frames ends at 48128, not 48000.
      if (done >= samples) break;
      av_frame_unref(frame_);
      frame_->format = encoder.sample_fmt;
      frame_->sample_rate = kSampleRate;
      frame_->nb_samples = frameSamples;
      Check(av_channel_layout_copy(&frame_->ch_layout, &encoder.ch_layout), "layout");
      Check(av_frame_get_buffer(frame_, 0), "sound");
      for (int i = 0; i < frameSamples; ++i) {
        // The phase comes from the absolute sample position, so the tone stays continuous between
        // frames and resumes after a gap as if it had never stopped.
        const double value = 0.2 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(done + i) / kSampleRate);
        for (int channel = 0; channel < encoder.ch_layout.nb_channels; ++channel) {
          // Planar formats have one buffer per channel. Interleaved ones share the first: in
          // stereo, sample 5 of channel 1 is at index 11.
          if (encoder.sample_fmt == AV_SAMPLE_FMT_FLTP)
            reinterpret_cast<float*>(frame_->extended_data[channel])[i] = static_cast<float>(value);
          else  // 16-bit interleaved
            reinterpret_cast<std::int16_t*>(frame_->data[0])[i * encoder.ch_layout.nb_channels + channel] =
                static_cast<std::int16_t>(value * 32767);
        }
      }
      frame_->pts = done;
      Encode(track, frame_);
    }
    Encode(track, nullptr);
  }

  void WriteSubtitles(Track& track, const StreamsClip::Subtitle& subtitle) {
    for (const StreamsClip::Cue& cue : subtitle.cues) {
      // Only the start counts: a half-second clip drops a cue at 600 ms, but one at 400 ms keeps
      // its full duration.
      if (cue.startMs >= clip_.seconds * 1000) continue;
      std::vector<std::uint8_t> buffer(1024 + 2 * cue.text.size());
      int size = 0;
      if (track.encoder) {
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_ASS;
        // The fields of an ASS event without its times, using the style named in the header. The
        // text is last, so commas in it do no harm.
        const std::string line = "0,0,Default,,0,0,0,," + cue.text;
        rect.ass = const_cast<char*>(line.c_str());
        AVSubtitleRect* rects[] = {&rect};
        AVSubtitle event{};
        event.end_display_time = static_cast<std::uint32_t>(cue.durationMs);
        event.num_rects = 1;
        event.rects = rects;
        // Subtitle events are timed in microseconds, so 200 ms becomes 200000. The display end set
        // above is relative to this time, in milliseconds.
        event.pts = av_rescale_q(cue.startMs, {1, 1000}, AV_TIME_BASE_Q);
        size = avcodec_encode_subtitle(track.encoder.get(), buffer.data(), static_cast<int>(buffer.size()), &event);
        Check(size, "subtitle " + subtitle.codec);
      } else if (track.stream->codecpar->codec_id == AV_CODEC_ID_HDMV_PGS_SUBTITLE) {
        // An empty display set: its end segment alone.
        const std::uint8_t end[] = {0x80, 0x00, 0x00};
        size = sizeof end;
        std::memcpy(buffer.data(), end, size);
      } else {
        size = 32;
        std::memset(buffer.data(), 0x5A, size);
      }
      Check(av_new_packet(packet_, size), "subtitle packet");
      // The packet gets its own copy because the muxer may hold it after this buffer is gone.
      std::memcpy(packet_->data, buffer.data(), size);
      // The subtitle encoder returns bytes only, so times, duration and key flag are set here,
      // directly in the stream's time base.
      packet_->pts = packet_->dts = av_rescale_q(cue.startMs, {1, 1000}, track.stream->time_base);
      packet_->duration = av_rescale_q(cue.durationMs, {1, 1000}, track.stream->time_base);
      Jump(*track.stream, *packet_);
      packet_->stream_index = track.stream->index;
      packet_->flags |= AV_PKT_FLAG_KEY;
      Check(av_interleaved_write_frame(format_, packet_), "subtitle packet");
    }
  }

  const StreamsClip& clip_;
  AVFormatContext* format_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  Track video_;
  std::vector<Track> sounds_;
  std::vector<Track> subtitles_;
};

}  // namespace

void WriteStreamsClip(const std::filesystem::path& path, const StreamsClip& clip) {
  if (clip.jumpSeconds >= 0) {
    Writer(path, clip).WriteAll();
    return;
  }
  // The stretch before the jump, an hour (say) late, then the one after at
  // its own times.
  StreamsClip before = clip;
  // For 2 seconds with a jump of -3600 at 1.2, this part lasts 1.2 seconds and is stamped from
  // 3600. The other lasts 0.8 seconds and is stamped from 1.2, so time falls by 3600 at the join.
  // A jump start of 0 shifts each part as a whole.
  before.seconds = clip.jumpFromSeconds;
  before.jumpFromSeconds = 0;
  before.jumpSeconds = -clip.jumpSeconds;
  StreamsClip after = clip;
  after.seconds = clip.seconds - clip.jumpFromSeconds;
  after.jumpFromSeconds = 0;
  after.jumpSeconds = clip.jumpFromSeconds;
  std::string joined;
  for (const StreamsClip* part : {&before, &after}) {
    // The original file name stays at the end, so the extension still selects the same container.
    // Both parts use this path in turn, each removed before the next is written.
    const std::filesystem::path partPath = path.parent_path() / ("part-" + path.filename().string());
    Writer(partPath, *part).WriteAll();
    joined += ReadFileBytes(partPath);
    std::filesystem::remove(partPath);
  }
  // MPEG-TS is a plain sequence of packets, so two files joined byte by byte still read as one
  // stream.
  WriteFileBytes(path, joined);
}

}  // namespace ozr::testing
