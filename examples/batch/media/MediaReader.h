#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LeftOutStream.h"
#include "LibavHandles.h"
#include "SubtitleTrack.h"
#include "TrackLabel.h"

namespace ozrin::media {

// The picture of a video stream as a writer needs to shape its output.
struct VideoShape {
  int width = 0;
  int height = 0;
  AVRational sampleAspect{1, 1};
  AVRational frameRate{25, 1};
  // Quarter turns clockwise that show the stored picture upright, from the
  // stream's display matrix (0 to 3).
  int clockwiseTurns = 0;
  // Whether the stream says its pictures are interlaced (its field order);
  // frames flagged interlaced say so too.
  bool interlaced = false;
  int bitsPerComponent = 8;  // of the decoded pictures: 8, 10, 12
};

// A media source opened for decoding: the best video stream (cover pictures
// left out), every audio stream and every text subtitle stream, in the
// source's order, each with its decoder. Any container and codec that the
// media libraries read is accepted; a stream whose codec they cannot decode
// is left out, and LeftOut says so; a bitmap subtitle stream is not decoded
// (SubtitleStreams names it).
//
// Owned by one encode and used on its thread only. Failures throw MediaError
// with the reason ("cannot read the source: ..."). Once `stopRequested` is
// true, reading stops at the next packet, and the libraries' own waits (on a
// source that answers "try again") give up, throwing MediaCancelled; a read
// blocked in the system on a source that sends nothing returns only when data
// comes.
//
// Damage: a packet the decoder refuses and a frame it fails to decode are
// skipped and counted, so the rest still plays; a read error after frames were decoded
// ends the reading as the end of the source would; reading that ends short
// of the duration the source states (by more than kShortfallSeconds, for a
// source whose duration is not merely estimated from its bit rate) is a
// source cut short. How far the reading reaches counts the packets of every
// stream, those not decoded too (they are read and dropped), since a
// container's duration counts them all. Damage() then says so for the user. What is NOT
// guaranteed is that a damaged stream yields every frame that it still holds.
//
// Jumps: in a container whose times may jump (MPEG-TS, MPEG-PS: a broadcast
// recording, files joined end to end), a packet whose time lies more than
// kJumpSeconds after or before the latest time read so far (over all
// streams) starts a new stretch: its times are shifted by as much, before
// decoding, so that the reading follows on from where it was, and so are
// those of every later packet of every stream once that stream crosses the
// same jump (its packets lie far from the latest read too; in the source one
// stream's packets come a little apart from another's). So sound and
// picture keep together across the jump, with neither silence nor a gap for
// a jump forward and nothing dropped for a jump back. How far the reading
// reaches, and the duration the source states, count the shifted times. In
// any other container the times are kept as they are (sound that starts
// 30 s in stays 30 s in). What is NOT guaranteed: a jump of kJumpSeconds or
// less is kept as the source has it; the new stretch follows on from the
// latest time over all streams, not from each stream's own end, so a stream
// may overlap its own end or leave a gap there by as much as the streams
// were apart at the jump (usually a frame or two); a lone packet whose time
// is far off moves the times that follow it; and DurationSeconds, read
// before the reading, still counts the jumps.
class MediaReader {
 public:
  enum class Kind { kVideo, kAudio };
  // Called with each decoded frame, its track (0 for video; for sound, its
  // place among AudioTracks) and its time in seconds from the start of the
  // source; returns false to stop reading.
  using FrameHandler = std::function<bool(Kind kind, std::size_t track, const AVFrame& frame, double seconds)>;
  // Called with each decoded cue of a text subtitle stream, its place among
  // SubtitleTracks and its time as for a frame; returns false to stop reading.
  using SubtitleHandler = std::function<bool(std::size_t track, const AVSubtitle& cue, double seconds)>;
  // How far reading may end before the duration the source states without
  // the source counting as cut short.
  static constexpr double kShortfallSeconds = 0.5;
  // How far a packet's time may lie from the latest time read before, in a
  // container whose times may jump, without counting as a jump.
  static constexpr double kJumpSeconds = 10;

  MediaReader(const std::filesystem::path& source, int threads, const std::atomic<bool>& stopRequested);
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  // The picture's shape, when the source has video.
  std::optional<VideoShape> Video() const;
  bool HasAudio() const { return !audio_.empty(); }
  // The labels of the audio streams decoded, in the source's order.
  std::vector<TrackLabel> AudioTracks() const;
  // The text subtitle streams decoded, in the source's order.
  std::vector<SubtitleTrack> SubtitleTracks() const;
  // Every subtitle stream but those left out as undecodable, in the
  // source's order, each named as LeftOut names streams: the text ones
  // (which SubtitleTracks holds, until LeaveOutSubtitles) and the bitmap ones
  // (never decoded).
  struct SubtitleStream {
    std::string description;  // "subtitle stream (dvd_subtitle, fre)"
    bool text = false;
  };
  const std::vector<SubtitleStream>& SubtitleStreams() const { return subtitleStreams_; }
  // Stops decoding the text subtitle streams (for an output that holds
  // none); SubtitleTracks is empty afterwards. Before ReadAll.
  void LeaveOutSubtitles();
  // The source's duration in seconds; 0 when it does not say (a pipe).
  double DurationSeconds() const;
  // The streams left out because the libraries have no decoder for their
  // codec, with the reason, for the user.
  const std::vector<LeftOutStream>& LeftOut() const { return leftOut_; }

  // Decodes the whole source (flushing the decoders at its end) and hands
  // every frame to `handler`, every subtitle cue to `subtitles` (when given).
  // False when a handler stopped it. Throws MediaError when the source
  // cannot be read before a frame was decoded or nothing at all could be
  // decoded, MediaCancelled when stopped.
  bool ReadAll(const FrameHandler& handler, const SubtitleHandler& subtitles = {});
  // After ReadAll: empty when the source read whole; else, for the user,
  // "the source is damaged: 5.3 s of 10.0 s read, 12 packets could not be
  // decoded" (the duration left out when the source does not state one, and
  // the read error named when one ended the reading: "reading stopped:
  // Input/output error").
  std::string Damage() const;

 private:
  struct Stream {
    AVStream* stream = nullptr;
    CodecContextPtr decoder;
    Kind kind = Kind::kVideo;
    std::size_t track = 0;
  };
  static int Interrupted(void* reader);
  // Opens the stream's decoder; false (the stream left out and named) when
  // the libraries have none for its codec.
  bool OpenDecoder(Stream& stream, int threads);
  // Sends `packet` (nullptr: the end) to the stream's decoder and hands what
  // comes out to the handler; false when it stops.
  bool Decode(Stream& stream, const AVPacket* packet, const FrameHandler& handler);
  // Hands the decoder's pending frames to the handler; false when it stops.
  bool Drain(Stream& stream, const FrameHandler& handler);
  bool DecodeSubtitle(Stream& stream, AVPacket* packet, const SubtitleHandler& handler);
  // Seconds from the start of the source at `time`, in the stream's time base.
  double SecondsOf(const AVStream& stream, std::int64_t time) const;
  // Shifts the times of `packet` of `stream` to follow on across the jumps
  // met so far, taking a jump of its own as the start of a new stretch (in a
  // container whose times may jump; see the class comment).
  void FollowOn(const AVStream& stream, AVPacket& packet);
  // Notes how far `packet` of `stream` (decoded or not) reaches.
  void NoteRead(const AVStream& stream, const AVPacket& packet);

  const std::atomic<bool>& stopRequested_;
  InputFormatPtr format_;
  Stream video_;  // without a decoder when the source has no video
  std::vector<Stream> audio_;
  std::vector<Stream> subtitles_;
  std::vector<Stream*> byIndex_;  // the stream read for each of the source's stream indexes, or null
  FramePtr frame_;
  std::int64_t framesDecoded_ = 0;
  std::int64_t undecodable_ = 0;  // packets refused and frames failed
  double secondsRead_ = 0;         // how far the packets read reach
  // Whether the container's times may jump; the shift the latest jump met
  // adds to a packet's times, the shift each stream's packets take now (that
  // one once the stream has crossed the jump, by the source's stream
  // indexes) and the end of the latest packet read (shifted), all in
  // AV_TIME_BASE units (AV_NOPTS_VALUE before the first packet).
  bool timesMayJump_ = false;
  std::int64_t jumpShift_ = 0;
  std::vector<std::int64_t> streamShift_;
  std::int64_t latestRead_ = AV_NOPTS_VALUE;
  std::string readError_;          // the error that ended the reading, if one did
  std::vector<LeftOutStream> leftOut_;
  std::vector<SubtitleStream> subtitleStreams_;
};

}  // namespace ozrin::media
