#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "LibavHandles.h"
#include "MediaReader.h"
#include "OutputSettings.h"
#include "VideoFilter.h"

namespace ozrin::media {

// A media file being written at `path`: the container that the media
// libraries take for the extension of `outputName` (the name the file will
// have once complete, as a partial file's own name does not say), a video stream
// when the settings have video and `video` describes the incoming picture, an
// audio stream when the settings have audio and `withAudio` is true. Frames of
// any size, pixel format, sample format, rate and channel layout come in; the
// writer shapes each picture through a VideoFilter (deinterlaced when the
// source is interlaced, turned upright as the source's display matrix says,
// scaled down to fit the settings' frame keeping its aspect ratio but never
// enlarged: FitFrame), resamples the sound to what the encoder takes, encodes
// and interleaves the packets into the file. The output's picture carries no
// rotation of its own.
//
// Owned by one encode and used on its thread only. Every failure throws
// MediaError naming the step and the libraries' reason. The file is complete
// only after Finish; a writer destroyed before leaves a partial file that the
// caller removes.
class MediaWriter {
 public:
  MediaWriter(const std::filesystem::path& path, const std::filesystem::path& outputName,
              const OutputSettings& settings, const std::optional<VideoShape>& video, bool withAudio);
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  bool HasVideo() const { return video_.encoder != nullptr; }
  bool HasAudio() const { return audio_.encoder != nullptr; }

  // A picture shown `seconds` after the start. A picture that would fall on
  // the time of the one before at the output's frame rate is dropped.
  void WriteVideo(const AVFrame& frame, double seconds);
  // Sound following the sound written before.
  void WriteAudio(const AVFrame& frame);
  // Flushes the converters and encoders, writes the container's index and
  // closes the file.
  void Finish();

  // The bytes in the file so far; 0 once it is closed.
  std::uint64_t BytesWritten() const;

 private:
  struct Stream {
    AVStream* stream = nullptr;
    CodecContextPtr encoder;
    FramePtr frame;    // the converted frame handed to the encoder
    std::string name;  // for messages: "H.264 video"
  };
  void AddVideo(const VideoSettings& settings, const VideoShape& shape, int threads);
  void AddAudio(const AudioSettings& settings, int threads);
  void OpenEncoder(Stream& stream, const AVCodec* codec, AVDictionary** options, const std::string& codecName);
  // Makes the resampler take sound shaped as `frame` is, when the one there
  // takes another shape (or there is none yet).
  void UseResamplerFor(const AVFrame& frame);
  // Resamples `frame` (nullptr: what the resampler still holds) into the
  // queue of sound waiting for the encoder.
  void Resample(const AVFrame* frame);
  // Encodes the sound waiting in the queue in frames of the encoder's size;
  // with `all`, the rest too (padded with silence when the encoder takes only
  // whole frames).
  void EncodeQueuedAudio(bool all);
  // Makes the filter that shapes pictures such as `frame` for the encoder.
  void UseFilterFor(const AVFrame& frame);
  // Encodes the pictures the filter has ready.
  void EncodeFiltered();
  // Sends `frame` (nullptr: the end) to the encoder and writes what comes out.
  void Encode(Stream& stream, const AVFrame* frame);
  // Writes the packets the encoder has ready.
  void WritePackets(Stream& stream);

  const std::string path_;
  OutputFormatPtr format_;
  Stream video_;
  Stream audio_;
  PacketPtr packet_;
  VideoShape videoShape_;
  int threads_ = 0;
  std::unique_ptr<VideoFilter> filter_;
  std::int64_t lastVideoPts_ = AV_NOPTS_VALUE;
  ResamplerPtr resampler_;
  AVChannelLayout resamplerInput_{};
  AVSampleFormat resamplerInputFormat_ = AV_SAMPLE_FMT_NONE;
  int resamplerInputRate_ = 0;
  AudioFifoPtr audioQueue_;
  FramePtr resampled_;
  int frameSamples_ = 0;  // the samples of each sound frame encoded
  std::int64_t audioSamplesWritten_ = 0;
};

}  // namespace ozrin::media
