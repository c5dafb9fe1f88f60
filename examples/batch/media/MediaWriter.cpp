#include "MediaWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "EncoderLookup.h"
#include "FrameFit.h"
#include "MediaError.h"

namespace ozrin::media {
namespace {

// The encoder's own threads: most take the codec context's thread count; the
// HEVC encoder keeps a pool of its own, sized through its parameters.
EncoderOptions WithThreadLimit(EncoderOptions options, const std::string& encoder, int threads) {
  if (encoder != "libx265" || threads <= 0) return options;
  const std::string pools = "pools=" + std::to_string(threads);
  const auto found =
      std::find_if(options.begin(), options.end(), [](const auto& o) { return o.first == "x265-params"; });
  if (found == options.end())
    options.emplace_back("x265-params", pools);
  else
    found->second += ":" + pools;
  return options;
}

int NearestSampleRate(const AVCodec* codec, int wanted) {
  if (!codec->supported_samplerates) return wanted;
  int best = codec->supported_samplerates[0];
  for (const int* rate = codec->supported_samplerates; *rate; ++rate)
    if (std::abs(*rate - wanted) < std::abs(best - wanted)) best = *rate;
  return best;
}

// A layout of `channels` channels that the encoder takes: the usual one for
// that count when the encoder takes it, else the first it lists with that
// count.
void ChooseLayout(const AVCodec* codec, int channels, AVChannelLayout* layout) {
  av_channel_layout_default(layout, channels);
  if (!codec->ch_layouts) return;
  const AVChannelLayout* sameCount = nullptr;
  for (const AVChannelLayout* offered = codec->ch_layouts; offered->nb_channels; ++offered) {
    if (av_channel_layout_compare(offered, layout) == 0) return;
    if (!sameCount && offered->nb_channels == channels) sameCount = offered;
  }
  if (sameCount) av_channel_layout_copy(layout, sameCount);
}

// mov_text stores the length of a cue's text in 16 bits.
constexpr std::size_t kMostCueTextBytes = 0xFFFF;

// Where the text of an ASS event line ("ReadOrder,Layer,Style,Name,MarginL,
// MarginR,MarginV,Effect,Text") begins.
std::size_t EventTextStart(std::string_view line) {
  std::size_t at = 0;
  for (int field = 0; field < 8; ++field) {
    const std::size_t comma = line.find(',', at);
    if (comma == std::string_view::npos) return 0;
    at = comma + 1;
  }
  return at;
}

// A piece of an ASS text and the bytes of text the mov_text encoder stores
// for it: a style override ("{\b1}", up to its closing brace, or to the end
// of the text when it has none) stores none, a line break ("\N" or "\n") one
// byte, and any other character (all its UTF-8 bytes; a brace not followed by
// a backslash, and "\h", included) its own bytes. The encoder stores nothing
// after an override it cannot read, so a text never stores more than its
// pieces count.
struct TextPiece {
  std::size_t bytes = 0;        // of the ASS text
  std::size_t storedBytes = 0;  // of the text mov_text stores
};

TextPiece PieceAt(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("{\\")) {
    const std::size_t close = rest.find('}', 2);
    return {close == std::string_view::npos ? rest.size() : close + 1, 0};
  }
  if (rest.starts_with("\\N") || rest.starts_with("\\n")) return {2, 1};
  std::size_t bytes = 1;
  while (bytes < rest.size() && (static_cast<unsigned char>(rest[bytes]) & 0xC0) == 0x80) ++bytes;
  return {bytes, bytes};
}

// The longest start of the ASS text `text`, in whole pieces (so on a
// character's boundary, outside a style override and not inside a line
// break), whose stored text is at most `room` bytes; and those bytes.
struct TextCut {
  std::string_view text;
  std::size_t storedBytes = 0;
};

TextCut CutText(std::string_view text, std::size_t room) {
  TextCut cut;
  std::size_t end = 0;
  while (end < text.size()) {
    const TextPiece piece = PieceAt(text, end);
    if (piece.storedBytes > room - cut.storedBytes) break;
    cut.storedBytes += piece.storedBytes;
    end += piece.bytes;
  }
  cut.text = text.substr(0, end);
  return cut;
}

// A cue as mov_text holds it: when the texts its rects store come to more
// than kMostCueTextBytes, a copy with each text cut (the later rects first
// losing theirs), pointing into lines this owns; else the cue as it is.
class MovTextCue {
 public:
  explicit MovTextCue(const AVSubtitle& cue) : cue_(cue) {
    const std::span rects(cue.rects, cue.num_rects);
    std::size_t storedBytes = 0;
    for (const AVSubtitleRect* rect : rects) {
      const std::string_view line = rect->ass ? rect->ass : "";
      storedBytes += CutText(line.substr(EventTextStart(line)), SIZE_MAX).storedBytes;
      lineBytes_ += line.size();
    }
    if (storedBytes <= kMostCueTextBytes) return;
    lineBytes_ = 0;
    std::size_t left = kMostCueTextBytes;
    lines_.reserve(rects.size());
    copies_.reserve(rects.size());
    for (const AVSubtitleRect* rect : rects) {
      const std::string_view line = rect->ass ? rect->ass : "";
      const std::size_t start = EventTextStart(line);
      const TextCut text = CutText(line.substr(start), left);
      left -= text.storedBytes;
      std::string& cut = lines_.emplace_back(line.substr(0, start));
      cut += text.text;
      lineBytes_ += cut.size();
      copies_.push_back(*rect);
    }
    for (std::size_t i = 0; i < copies_.size(); ++i) {
      copies_[i].ass = lines_[i].data();
      pointers_.push_back(&copies_[i]);
    }
    cue_.rects = pointers_.data();
  }
  MovTextCue(const MovTextCue&) = delete;
  MovTextCue& operator=(const MovTextCue&) = delete;

  AVSubtitle& Cue() { return cue_; }
  // The bytes of its ASS lines.
  std::size_t LineBytes() const { return lineBytes_; }

 private:
  AVSubtitle cue_;
  std::size_t lineBytes_ = 0;
  std::vector<std::string> lines_;
  std::vector<AVSubtitleRect> copies_;
  std::vector<AVSubtitleRect*> pointers_;
};

}  // namespace

MediaWriter::MediaWriter(const std::filesystem::path& path, const std::filesystem::path& outputName,
                         const OutputSettings& settings, const std::optional<VideoShape>& video,
                         const std::vector<TrackLabel>& audioTracks, const std::vector<SubtitleTrack>& subtitles)
    : path_(path.string()), packet_(av_packet_alloc()), filtered_(av_frame_alloc()) {
  if (const std::string missing = MissingCodecMessage(settings); !missing.empty()) throw MediaError(missing);
  const AVOutputFormat* container = av_guess_format(nullptr, outputName.filename().c_str(), nullptr);
  if (!container)
    throw MediaError("cannot write the " + settings.containerName + " container: the media libraries know none for " +
                     outputName.filename().string());
  AVFormatContext* format = nullptr;
  const int allocated = avformat_alloc_output_context2(&format, container, nullptr, nullptr);
  if (allocated < 0 || !format)
    throw MediaError("cannot write the " + settings.containerName + " container: " + ErrorText(allocated));
  format_.reset(format);
  if (!packet_ || !filtered_) throw MediaError("cannot write " + path_ + ": out of memory");
  if (settings.video && video) AddVideo(*settings.video, *video, settings.threads);
  if (settings.audio) {
    audio_.reserve(audioTracks.size());
    for (const TrackLabel& label : audioTracks) AddAudio(*settings.audio, label, settings.threads);
  }
  if (HoldsTextSubtitles(settings, outputName)) {
    subtitles_.reserve(subtitles.size());
    for (const SubtitleTrack& subtitle : subtitles) AddSubtitle(subtitle);
  }
  if (!HasVideo() && !HasAudio())
    throw MediaError(std::string("the source has no ") + (settings.video ? "video" : "audio") +
                     " and the preset writes " + (settings.video ? "no audio" : "only audio"));
  if (const int opened = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE); opened < 0)
    throw MediaError("cannot write " + path_ + ": " + ErrorText(opened));
  if (const int written = avformat_write_header(format, nullptr); written < 0)
    throw MediaError("cannot write " + path_ + ": " + ErrorText(written));
}

MediaWriter::~MediaWriter() = default;

bool MediaWriter::HoldsTextSubtitles(const OutputSettings& settings, const std::filesystem::path& outputName) {
  const AVOutputFormat* container = av_guess_format(nullptr, outputName.filename().c_str(), nullptr);
  return settings.video && container && avformat_query_codec(container, AV_CODEC_ID_MOV_TEXT, FF_COMPLIANCE_NORMAL) == 1;
}

void MediaWriter::AddVideo(const VideoSettings& settings, const VideoShape& shape, int threads) {
  const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
  CodecContextPtr encoder(avcodec_alloc_context3(codec));
  if (!encoder) throw MediaError("cannot write " + path_ + ": out of memory");
  const FrameSize size =
      FitFrame(shape.width, shape.height, shape.sampleAspect, shape.clockwiseTurns, {settings.width, settings.height});
  encoder->width = size.width;
  encoder->height = size.height;
  encoder->sample_aspect_ratio = {1, 1};
  const bool deep = shape.bitsPerComponent > 8 && !settings.deepPixelFormat.empty();
  encoder->pix_fmt = av_get_pix_fmt((deep ? settings.deepPixelFormat : settings.pixelFormat).c_str());
  encoder->field_order = AV_FIELD_PROGRESSIVE;
  encoder->framerate = shape.frameRate;
  encoder->time_base = av_inv_q(shape.frameRate);
  encoder->thread_count = threads;
  if (settings.bitRate > 0) encoder->bit_rate = settings.bitRate;

  AVDictionary* options = nullptr;
  for (const auto& [name, value] : WithThreadLimit(settings.options, settings.encoder, threads))
    av_dict_set(&options, name.c_str(), value.c_str(), 0);
  video_.encoder = std::move(encoder);
  OpenEncoder(video_, codec, &options, settings.codecName + " video");
  if (settings.codecTag.size() == 4)
    video_.stream->codecpar->codec_tag =
        MKTAG(settings.codecTag[0], settings.codecTag[1], settings.codecTag[2], settings.codecTag[3]);
  video_.frame.reset(av_frame_alloc());
  if (!video_.frame) throw MediaError("cannot write " + path_ + ": out of memory");
  videoShape_ = shape;
  threads_ = threads;
}

void MediaWriter::AddAudio(const AudioSettings& settings, const TrackLabel& label, int threads) {
  const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
  CodecContextPtr encoder(avcodec_alloc_context3(codec));
  FramePtr frame(av_frame_alloc());
  if (!encoder || !frame) throw MediaError("cannot write " + path_ + ": out of memory");
  encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  encoder->sample_rate = NearestSampleRate(codec, settings.sampleRate);
  ChooseLayout(codec, settings.channels, &encoder->ch_layout);
  encoder->time_base = {1, encoder->sample_rate};
  encoder->thread_count = threads;
  if (settings.bitRate > 0) encoder->bit_rate = settings.bitRate;
  AudioTrack& track = audio_.emplace_back();
  track.out.encoder = std::move(encoder);
  AVDictionary* options = nullptr;
  OpenEncoder(track.out, codec, &options, settings.codecName + " audio");
  SetLabel(*track.out.stream, label);
  track.out.stream->disposition = audio_.size() == 1 ? AV_DISPOSITION_DEFAULT : 0;

  const AVCodecContext& opened = *track.out.encoder;
  track.filter = std::make_unique<AudioFilter>(opened, track.out.name);
  // The whole frame the last sound is padded into, for an encoder that takes
  // only whole frames.
  if (opened.frame_size > 0) {
    frame->format = opened.sample_fmt;
    frame->sample_rate = opened.sample_rate;
    frame->nb_samples = opened.frame_size;
    av_channel_layout_copy(&frame->ch_layout, &opened.ch_layout);
    if (const int error = av_frame_get_buffer(frame.get(), 0); error < 0)
      throw MediaError("cannot write " + path_ + ": " + ErrorText(error));
    track.out.frame = std::move(frame);
  }
}

void MediaWriter::AddSubtitle(const SubtitleTrack& source) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MOV_TEXT);
  if (!codec) throw MediaError("cannot encode the subtitles: the media libraries have no mov_text encoder");
  CodecContextPtr encoder(avcodec_alloc_context3(codec));
  if (!encoder) throw MediaError("cannot write " + path_ + ": out of memory");
  encoder->time_base = {1, 1000};
  // The encoder takes its styles from the source's style sheet; it frees
  // the copy with the context.
  encoder->subtitle_header = static_cast<std::uint8_t*>(av_mallocz(source.header.size() + 1));
  if (!encoder->subtitle_header) throw MediaError("cannot write " + path_ + ": out of memory");
  std::copy(source.header.begin(), source.header.end(), encoder->subtitle_header);
  encoder->subtitle_header_size = static_cast<int>(source.header.size());
  Stream& stream = subtitles_.emplace_back();
  stream.encoder = std::move(encoder);
  AVDictionary* options = nullptr;
  OpenEncoder(stream, codec, &options, "mov_text subtitles");
  SetLabel(*stream.stream, source.label);
}

void MediaWriter::OpenEncoder(Stream& stream, const AVCodec* codec, AVDictionary** options,
                              const std::string& codecName) {
  AVCodecContext* encoder = stream.encoder.get();
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(encoder, codec, options);
  const AVDictionaryEntry* unknown = av_dict_get(*options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
  const std::string unknownName = unknown ? unknown->key : "";
  av_dict_free(options);
  if (opened < 0) throw MediaError("cannot encode the " + codecName + ": " + ErrorText(opened));
  if (!unknownName.empty())
    throw MediaError("cannot encode the " + codecName + ": the encoder has no option \"" + unknownName + "\"");
  stream.stream = avformat_new_stream(format_.get(), nullptr);
  if (!stream.stream) throw MediaError("cannot write " + path_ + ": out of memory");
  stream.stream->time_base = encoder->time_base;
  if (const int error = avcodec_parameters_from_context(stream.stream->codecpar, encoder); error < 0)
    throw MediaError("cannot write " + path_ + ": " + ErrorText(error));
  stream.name = codecName;
}

void MediaWriter::WriteVideo(const AVFrame& frame, double seconds) {
  const std::int64_t pts = std::llround(seconds / av_q2d(video_.encoder->time_base));
  if (lastVideoPts_ != AV_NOPTS_VALUE && pts <= lastVideoPts_) return;
  lastVideoPts_ = pts;
  if (!filter_ || !filter_->Takes(frame)) UseFilterFor(frame);
  filter_->Push(&frame, pts);
  EncodeFiltered();
}

void MediaWriter::UseFilterFor(const AVFrame& frame) {
  if (filter_) {
    // The pictures the filter for the pictures before still holds.
    filter_->Push(nullptr, 0);
    EncodeFiltered();
  }
  const AVCodecContext& encoder = *video_.encoder;
  const VideoFilterInput input{frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                               frame.sample_aspect_ratio.num > 0 ? frame.sample_aspect_ratio
                                                                 : videoShape_.sampleAspect,
                               encoder.time_base};
  // The first picture set the encoder's frame; a picture of another shape
  // later on is shown whole inside it.
  const FrameSize size = FitInsideFrame(frame.width, frame.height, input.sampleAspect, videoShape_.clockwiseTurns,
                                        {encoder.width, encoder.height});
  const VideoFilterSteps steps{.deinterlace = videoShape_.interlaced || frame.interlaced_frame,
                               .clockwiseTurns = videoShape_.clockwiseTurns,
                               .width = size.width,
                               .height = size.height,
                               .frameWidth = encoder.width,
                               .frameHeight = encoder.height,
                               .format = encoder.pix_fmt,
                               .threads = threads_};
  filter_.reset();
  filter_ = std::make_unique<VideoFilter>(input, steps);
}

void MediaWriter::EncodeFiltered() {
  AVFrame& filtered = *video_.frame;
  while (filter_->Pull(&filtered)) {
    Encode(video_, &filtered);
    av_frame_unref(&filtered);
  }
}

void MediaWriter::WriteAudio(const AVFrame& frame, double seconds, std::size_t track) {
  AudioTrack& audio = audio_.at(track);
  audio.filter->Push(frame, seconds);
  EncodeFilteredAudio(audio);
}

void MediaWriter::EncodeFilteredAudio(AudioTrack& track) {
  AVFrame& filtered = *filtered_;
  while (track.filter->Pull(filtered)) {
    AVFrame* frame = &filtered;
    const AVCodecContext& encoder = *track.out.encoder;
    const bool takesShortFrames =
        encoder.codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    if (filtered.nb_samples < encoder.frame_size && !takesShortFrames) {
      AVFrame& whole = *track.out.frame;
      int error = av_frame_make_writable(&whole);
      if (error >= 0)
        error = av_samples_copy(whole.extended_data, filtered.extended_data, 0, 0, filtered.nb_samples,
                                whole.ch_layout.nb_channels, static_cast<AVSampleFormat>(whole.format));
      if (error < 0) {
        av_frame_unref(&filtered);
        throw MediaError("cannot encode the " + track.out.name + ": " + ErrorText(error));
      }
      av_samples_set_silence(whole.extended_data, filtered.nb_samples, whole.nb_samples - filtered.nb_samples,
                             whole.ch_layout.nb_channels, static_cast<AVSampleFormat>(whole.format));
      frame = &whole;
    }
    frame->pts = track.samplesWritten;
    track.samplesWritten += frame->nb_samples;
    try {
      Encode(track.out, frame);
    } catch (...) {
      av_frame_unref(&filtered);
      throw;
    }
    av_frame_unref(&filtered);
  }
}

void MediaWriter::WriteSubtitle(const AVSubtitle& subtitle, double seconds, std::size_t track) {
  if (subtitle.num_rects == 0) return;  // a cue that only clears the one before
  Stream& stream = subtitles_.at(track);
  MovTextCue held(subtitle);
  AVSubtitle& cue = held.Cue();
  // The cue's times from its own start; the start itself goes on the packet.
  cue.end_display_time -= cue.start_display_time;
  const std::int64_t startMs = std::llround(seconds * 1000) + subtitle.start_display_time;
  cue.start_display_time = 0;
  cue.pts = av_rescale_q(startMs, {1, 1000}, AV_TIME_BASE_Q);
  // The encoded cue holds its text (no longer than the ASS lines) and a style
  // record of 12 bytes for each change of style, which takes at least 4 bytes
  // of the lines ("{\b1}"), and a few boxes of fixed size.
  constexpr std::size_t kCueBoxBytes = 1024;
  const std::size_t bytes = 4 * held.LineBytes() + kCueBoxBytes;
  if (bytes > static_cast<std::size_t>(INT_MAX))
    throw MediaError("cannot encode the " + stream.name + ": " + ErrorText(AVERROR(ERANGE)));
  if (const int error = av_new_packet(packet_.get(), static_cast<int>(bytes)); error < 0)
    throw MediaError("cannot encode the " + stream.name + ": " + ErrorText(error));
  const int size = avcodec_encode_subtitle(stream.encoder.get(), packet_->data, packet_->size, &cue);
  if (size < 0) {
    av_packet_unref(packet_.get());
    throw MediaError("cannot encode the " + stream.name + ": " + ErrorText(size));
  }
  av_shrink_packet(packet_.get(), size);
  packet_->pts = packet_->dts = startMs;
  packet_->duration = cue.end_display_time;
  av_packet_rescale_ts(packet_.get(), stream.encoder->time_base, stream.stream->time_base);
  packet_->stream_index = stream.stream->index;
  if (const int error = av_interleaved_write_frame(format_.get(), packet_.get()); error < 0)
    throw MediaError("cannot write " + path_ + ": " + ErrorText(error));
}

void MediaWriter::Encode(Stream& stream, const AVFrame* frame) {
  // An encoder that holds too much takes the frame once its packets are out.
  for (;;) {
    const int sent = avcodec_send_frame(stream.encoder.get(), frame);
    if (sent < 0 && sent != AVERROR(EAGAIN))
      throw MediaError("cannot encode the " + stream.name + ": " + ErrorText(sent));
    WritePackets(stream);
    if (sent == 0) return;
  }
}

void MediaWriter::WritePackets(Stream& stream) {
  const bool video = &stream == &video_;
  for (;;) {
    const int received = avcodec_receive_packet(stream.encoder.get(), packet_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    if (received < 0) throw MediaError("cannot encode the " + stream.name + ": " + ErrorText(received));
    // A picture lasts one frame (the encoder's time base); without that the
    // container would end the video one frame early.
    if (video && packet_->duration == 0) packet_->duration = 1;
    av_packet_rescale_ts(packet_.get(), stream.encoder->time_base, stream.stream->time_base);
    packet_->stream_index = stream.stream->index;
    // Takes the packet's data over, whatever the result.
    if (const int error = av_interleaved_write_frame(format_.get(), packet_.get()); error < 0)
      throw MediaError("cannot write " + path_ + ": " + ErrorText(error));
  }
}

void MediaWriter::Finish() {
  if (HasVideo()) {
    if (filter_) {
      filter_->Push(nullptr, 0);
      EncodeFiltered();
    }
    Encode(video_, nullptr);
  }
  for (AudioTrack& track : audio_) {
    track.filter->Finish();
    EncodeFilteredAudio(track);
    Encode(track.out, nullptr);
  }
  if (const int error = av_write_trailer(format_.get()); error < 0)
    throw MediaError("cannot write " + path_ + ": " + ErrorText(error));
  if (const int error = avio_closep(&format_->pb); error < 0)
    throw MediaError("cannot write " + path_ + ": " + ErrorText(error));
}

std::uint64_t MediaWriter::BytesWritten() const {
  return format_->pb ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, avio_tell(format_->pb))) : 0;
}

}  // namespace ozrin::media
