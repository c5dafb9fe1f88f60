#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioFilter.h"
#include "LibavHandles.h"
#include "MediaReader.h"
#include "OutputSettings.h"
#include "SubtitleTrack.h"
#include "TrackLabel.h"
#include "VideoFilter.h"

namespace ozrin::media {

// A media file being written at `path`: the container that the media
// libraries take for the extension of `outputName` (the name the file will
// have once complete, as a partial file's own name does not say), a video stream
// when the settings have video and `video` describes the incoming picture, an
// audio stream for each of `audioTracks` when the settings have audio (each
// with its label, the first marked as the default one), and a mov_text
// stream for each of `subtitles` (HoldsTextSubtitles says when the output can
// have them). Frames of any size, pixel format, sample format, rate and
// channel layout come in; the writer shapes each picture through a
// VideoFilter (deinterlaced when the source is interlaced, turned upright as
// the source's display matrix says, scaled down to fit the settings' frame
// keeping its aspect ratio but never enlarged: FitFrame), converts each
// track's sound to what the encoder takes (AudioFilter), encodes and
// interleaves the packets into the file. The output's picture carries no
// rotation of its own.
//
// Owned by one encode and used on its thread only. Every failure throws
// MediaError naming the step and the libraries' reason. The file is complete
// only after Finish; a writer destroyed before leaves a partial file that the
// caller removes.
class MediaWriter {
 public:
  MediaWriter(const std::filesystem::path& path, const std::filesystem::path& outputName,
              const OutputSettings& settings, const std::optional<VideoShape>& video,
              const std::vector<TrackLabel>& audioTracks, const std::vector<SubtitleTrack>& subtitles = {});
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  bool HasVideo() const { return video_.encoder != nullptr; }
  bool HasAudio() const { return !audio_.empty(); }
  // Whether an output of `settings` named `outputName` carries text
  // subtitles: when it has video and its container takes mov_text.
  static bool HoldsTextSubtitles(const OutputSettings& settings, const std::filesystem::path& outputName);

  // A picture shown `seconds` after the start. A picture that would fall on
  // the time of the one before at the output's frame rate is dropped.
  void WriteVideo(const AVFrame& frame, double seconds);
  // Sound of audio track `track` (0 for the first of `audioTracks`) heard
  // `seconds` after the start, as pictures are shown: each track's sound
  // starts at the start, a late start or a gap filled with silence
  // (AudioFilter). A frame without a time of its own (no pts) follows the
  // one before, whatever `seconds` says.
  void WriteAudio(const AVFrame& frame, double seconds, std::size_t track = 0);
  // A cue of subtitle stream `track` (0 for the first of `subtitles`) shown
  // `seconds` after the start (its start_display_time later still). A cue
  // whose text as mov_text stores it (without its style overrides, a line
  // break one byte) is longer than mov_text holds (65535 bytes) is carried
  // cut to that, on a character's boundary.
  void WriteSubtitle(const AVSubtitle& subtitle, double seconds, std::size_t track);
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
  struct AudioTrack {
    Stream out;
    std::unique_ptr<AudioFilter> filter;
    std::int64_t samplesWritten = 0;
  };
  void AddAudio(const AudioSettings& settings, const TrackLabel& label, int threads);
  void AddSubtitle(const SubtitleTrack& source);
  void OpenEncoder(Stream& stream, const AVCodec* codec, AVDictionary** options, const std::string& codecName);
  // Encodes the converted sound the track's filter has ready; the last frame
  // padded with silence when the encoder takes only whole frames.
  void EncodeFilteredAudio(AudioTrack& track);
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
  PacketPtr packet_;
  VideoShape videoShape_;
  int threads_ = 0;
  std::unique_ptr<VideoFilter> filter_;
  std::int64_t lastVideoPts_ = AV_NOPTS_VALUE;
  std::vector<AudioTrack> audio_;
  FramePtr filtered_;  // a frame the filter hands out
  std::vector<Stream> subtitles_;
};

}  // namespace ozrin::media
