#include "MediaEncode.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include <qelcore/os/Files.h>
#include <qelcore/os/HeldFiles.h>

#include "../host/HostFiles.h"
#include "OutputPlacement.h"
#include "media/MediaError.h"
#include "media/MediaReader.h"
#include "media/MediaWriter.h"

namespace ozrin {
namespace {

// Progress is reported after each 1/200 of the source's duration, but at
// least every kLongestProgressStep seconds of it (so a film's progress still
// moves every few seconds at a slow encode's pace) and at most every
// kShortestProgressStep.
constexpr double kShortestProgressStep = 0.04;
constexpr double kLongestProgressStep = 0.25;

// Puts the finished output in its place, never over a file that is there.
void MoveIntoPlace(const std::filesystem::path& partial, const std::filesystem::path& output) {
  if (std::string error = MoveOutputIntoPlace(partial, output); !error.empty()) throw media::MediaError(error);
}

// A partial file's name of `output`: this prefix, kPartialTagDigits hex
// digits, then kPartialSuffix.
std::string PartialNamePrefix(const std::filesystem::path& output) { return "." + output.filename().string() + "."; }
constexpr int kPartialTagDigits = 8;
constexpr std::string_view kPartialSuffix = ".partial";

// Names tried for a partial file before giving up: each is taken only when
// another encode (or a killed one's leftover) holds the same random name.
constexpr int kPartialNameTries = 100;

// A partial file of this encode's own and the handle that holds its
// exclusive lock, which tells other encodes that it is in use; the lock goes
// when the handle is closed, also when the process ends however it ends.
struct PartialOutput {
  std::filesystem::path path;
  qelcore::os::FileHandle hold;
};

// Removes the partial files of `output` beside it that no process holds: the
// leftovers of encodes that were killed, since a living encode holds its own.
void RemoveAbandonedPartials(const std::filesystem::path& output) {
  const std::filesystem::path folder = output.parent_path().empty() ? "." : output.parent_path();
  qelcore::os::RemoveUnheldFiles(
      folder.native(), [&output](const qelcore::os::NativeName& name) { return IsPartialOutputName(name, output); });
}

// The name of the output whose partial file `name` is, or nothing when `name`
// is not of the partial form.
std::optional<std::string_view> OutputOfPartialName(std::string_view name) {
  constexpr std::size_t kTagAndSuffix = kPartialTagDigits + kPartialSuffix.size();
  // "." + at least one character of the output's name + "." + the tag + the suffix.
  if (name.size() < 3 + kTagAndSuffix || !name.starts_with('.') || !name.ends_with(kPartialSuffix)) return std::nullopt;
  const std::string_view tag = name.substr(name.size() - kTagAndSuffix, kPartialTagDigits);
  if (!std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) ||
      name[name.size() - kTagAndSuffix - 1] != '.')
    return std::nullopt;
  return name.substr(1, name.size() - kTagAndSuffix - 2);
}

// Makes a new, empty partial file of `output` for this encode alone: created
// exclusively, so it is never one that another encode writes, with the mode
// of any plain new file, and held. Throws MediaError when none can be made.
PartialOutput MakePartialOutput(const std::filesystem::path& output) {
  thread_local std::mt19937 random{std::random_device{}()};
  std::error_code error;
  for (int tries = 0; tries < kPartialNameTries; ++tries) {
    char tag[kPartialTagDigits + 1];
    std::snprintf(tag, sizeof tag, "%0*x", kPartialTagDigits, static_cast<unsigned>(random()));
    PartialOutput partial{output.parent_path() / (PartialNamePrefix(output) + tag + std::string(kPartialSuffix)), {}};
    // On a file system without locks the partial goes unheld; no other encode
    // can then take a lock to remove it.
    qelcore::os::Expected<qelcore::os::HeldFile> made = qelcore::os::MakeHeldFile(partial.path.native());
    if (made) {
      partial.hold = std::move(made->file);
      return partial;
    }
    error = made.error();
    if (error != std::errc::file_exists) break;
  }
  throw media::MediaError("cannot write " + output.string() +
                          ": cannot make its partial file beside it: " + error.message());
}

}  // namespace

bool IsPartialOutputName(const std::string& name, const std::filesystem::path& output) {
  return OutputOfPartialName(name) == output.filename().native();
}

bool IsPartialFileName(const std::string& name, const std::vector<std::string>& extensions) {
  const std::optional<std::string_view> output = OutputOfPartialName(name);
  return output && std::any_of(extensions.begin(), extensions.end(), [&](const std::string& extension) {
           return output->size() > extension.size() + 1 && output->ends_with(extension) &&
                  (*output)[output->size() - extension.size() - 1] == '.';
         });
}

void RemoveUnheldPartialFiles(const std::filesystem::path& folder, const std::vector<std::string>& extensions) {
  qelcore::os::RemoveUnheldFiles(
      (folder.empty() ? std::filesystem::path(".") : folder).native(),
      [&](const qelcore::os::NativeName& name) { return IsPartialFileName(name, extensions); });
}

EncodeResult MediaEncode(const media::OutputSettings& settings, const std::filesystem::path& source,
                         const std::filesystem::path& output, const std::atomic<bool>& cancelRequested,
                         const EncodeProgress& progress) {
  PartialOutput partial;  // no path until this encode has made its own
  std::optional<media::MediaWriter> writer;
  std::uint64_t bytes = 0;
  std::vector<media::LeftOutStream> leftOut;
  // Every way out that does not finish the output closes and removes the
  // partial file, and only then lets its lock go.
  const auto discard = [&](EncodeResult::Status status, std::string error) {
    if (writer) bytes = writer->BytesWritten();
    writer.reset();
    // A partial file that cannot be removed is left for a later encode to remove.
    if (!partial.path.empty()) static_cast<void>(qelcore::os::RemoveName(partial.path.native()));
    partial.hold.Reset();
    return EncodeResult{status, bytes, std::move(error), std::move(leftOut), {}};
  };
  try {
    media::MediaReader reader(source, settings.threads, cancelRequested);
    leftOut = reader.LeftOut();
    std::vector<media::SubtitleTrack> subtitles;
    const bool holdsSubtitles = media::MediaWriter::HoldsTextSubtitles(settings, output);
    const std::string noSubtitles = holdsSubtitles ? "the " + settings.containerName + " container holds text subtitles only"
                                                   : "the " + settings.containerName + " output holds no subtitles";
    for (const auto& stream : reader.SubtitleStreams())
      if (!holdsSubtitles || !stream.text) leftOut.push_back({stream.description, noSubtitles});
    if (holdsSubtitles) {
      subtitles = reader.SubtitleTracks();
    } else {
      reader.LeaveOutSubtitles();
    }
    const double total = reader.DurationSeconds();
    progress(0.0, total, 0);
    RemoveAbandonedPartials(output);
    partial = MakePartialOutput(output);
    writer.emplace(partial.path, output, settings, settings.video ? reader.Video() : std::nullopt, reader.AudioTracks(),
                   subtitles);

    const double step = std::clamp(total / 200, kShortestProgressStep, kLongestProgressStep);
    double encoded = 0.0;
    double reported = 0.0;
    std::uint64_t frames = 0;
    const auto advance = [&](double seconds) {
      encoded = std::max(encoded, seconds);
      if (encoded - reported >= step) {
        progress(encoded, total, frames);
        reported = encoded;
      }
    };
    const bool complete = reader.ReadAll(
        [&](media::MediaReader::Kind kind, std::size_t track, const AVFrame& frame, double seconds) {
          if (cancelRequested) return false;
          if (kind == media::MediaReader::Kind::kVideo) {
            if (writer->HasVideo()) {
              writer->WriteVideo(frame, seconds);
              ++frames;
            }
          } else if (writer->HasAudio()) {
            writer->WriteAudio(frame, seconds, track);
          }
          advance(seconds);
          return true;
        },
        [&](std::size_t track, const AVSubtitle& cue, double seconds) {
          if (cancelRequested) return false;
          writer->WriteSubtitle(cue, seconds, track);
          return true;
        });
    if (!complete || cancelRequested) return discard(EncodeResult::Status::kCancelled, {});
    writer->Finish();
    writer.reset();
    bytes = RegularFileSize(partial.path.native());
    if (cancelRequested) return discard(EncodeResult::Status::kCancelled, {});
    MoveIntoPlace(partial.path, output);
    partial.hold.Reset();
    progress(std::max(total, encoded), total, frames);
    return {EncodeResult::Status::kDone, bytes, {}, std::move(leftOut), reader.Damage()};
  } catch (const media::MediaCancelled&) {
    return discard(EncodeResult::Status::kCancelled, {});
  } catch (const media::MediaError& error) {
    return discard(EncodeResult::Status::kFailed, error.what());
  } catch (const std::exception& error) {
    return discard(EncodeResult::Status::kFailed, std::string("cannot encode: ") + error.what());
  }
}

}  // namespace ozrin
