#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "media/LeftOutStream.h"
#include "media/OutputSettings.h"

namespace ozrin {

struct EncodeResult {
  enum class Status { kDone, kFailed, kCancelled };

  Status status = Status::kFailed;
  std::uint64_t bytesWritten = 0;  // of the finished output, or so far when stopped
  std::string error;               // for kFailed: what went wrong, for the user
  // The source's streams left out, once the source was opened, each with
  // the reason: a stream the libraries cannot decode, a bitmap subtitle
  // stream (the MP4 and MOV outputs carry text subtitles only), any subtitle
  // stream of an output that holds none (sound only).
  std::vector<media::LeftOutStream> streamsLeftOut;
  // For kDone: empty when the source read whole, else what MediaReader's
  // Damage says ("the source is damaged: 5.3 s of 10.0 s read, 12 packets
  // could not be decoded"). The output of a damaged source is kept, with
  // what could be read.
  std::string damage;
};

// Called as the encode advances with the time of the source encoded so far
// and the source's duration, both in seconds (the duration is 0 when the
// source does not say, as for a pipe), and the pictures encoded so far (0 for
// sound only).
using EncodeProgress = std::function<void(double encodedSeconds, double totalSeconds, std::uint64_t framesEncoded)>;

// Encodes `source` (any media file the media libraries read: video with or
// without sound, or sound only) into `output` as `settings` say: its best
// video stream, every audio stream in the source's order (each encoded with
// the settings' audio, with its language and title, the first the default
// one) and, into an output with video whose container takes them (MP4, MOV),
// every text subtitle stream as mov_text with its language and title; what
// is left out is named in the result. A damaged source (cut short, packets
// that cannot be decoded, a read error after frames were decoded) is encoded
// as far as it reads, and the result says so; one of which nothing at all can
// be decoded fails. The file is
// written first to a partial file of this encode's own beside `output`
// (IsPartialOutputName), made exclusively, so encodes of the same output at
// once, in this process or another, never write into one file. The encode
// holds the partial file's exclusive advisory lock until the file is moved
// into place or removed; before making it, the encode removes the partial
// files of `output` in that folder that no process holds, the leftovers of
// encodes that were killed (os::RemoveUnheldFiles says what that does not
// guarantee: on a file system without locks they stay). The partial file is moved
// to `output` only once it is complete, never over a file that is there by
// then (the encode then fails saying so); when the source is not media or cannot be read, an encoder
// is missing or fails, the output cannot be written or `cancelRequested`
// becomes true, the partial file is removed and `output` is left as it was.
// A cancel is seen before the next frame is encoded; the frames an encoder
// already holds on its own threads are finished first. What is NOT
// guaranteed: a read waiting on a source that sends nothing (a stalled pipe)
// ends only when data comes or the source closes. Runs on the calling thread
// (the encoders may add threads of their own); never throws for media or file
// errors.
EncodeResult MediaEncode(const media::OutputSettings& settings, const std::filesystem::path& source,
                         const std::filesystem::path& output, const std::atomic<bool>& cancelRequested,
                         const EncodeProgress& progress);

// Whether `name` is that of a partial file of `output`, as an encode makes one
// beside it while the output is incomplete: hidden, ".<name>.<8 hex
// digits>.partial", the digits (0-9, a-f) chosen at random. A leftover of an
// encode that was killed is in no later encode's way, and the next encode of
// the same output, or the next batch that writes into that folder, removes it.
bool IsPartialOutputName(const std::string& name, const std::filesystem::path& output);

// Whether `name` is that of a partial file of some output whose name ends in
// "." and one of `extensions` (as written, without the "."): IsPartialOutputName
// holds for such an output of one character or more before its extension.
bool IsPartialFileName(const std::string& name, const std::vector<std::string>& extensions);

// Removes from `folder` (empty: the working folder) the partial files of any
// output with one of `extensions` (the ones this host writes, so that a file
// of another program shaped alike stays) that no process holds: the leftovers
// of encodes that were killed, whatever output they were for, since a living
// encode holds its own. What is not a regular file, and a name not of the
// partial form, stays; what that does not guarantee is os::RemoveUnheldFiles's
// to say (on a file system without locks nothing is removed). Failures are
// not reported. Any thread.
void RemoveUnheldPartialFiles(const std::filesystem::path& folder, const std::vector<std::string>& extensions);

}  // namespace ozrin
