#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace ozrin {

struct EncodeResult {
  enum class Status { kDone, kFailed, kCancelled };

  Status status = Status::kFailed;
  std::uint64_t bytesWritten = 0;  // of the finished output, or so far when stopped
  std::string error;               // for kFailed: what went wrong, for the user
};

// Called after each chunk with the bytes written so far and the size of the
// source (0 when it has none, as for a pipe).
using EncodeProgress = std::function<void(std::uint64_t written, std::uint64_t total)>;

// Renders `source` into `output` by reading it in chunks and writing them out
// unchanged. The bytes go to PartialOutputPath(output) first, which is renamed
// to `output` only once everything is written; when the source cannot be read,
// the output cannot be written or `cancelRequested` becomes true (checked
// before each chunk and before the rename), the partial file is removed and
// `output` is left as it was. Runs on the calling thread; never throws for
// file errors.
EncodeResult PassThroughEncode(const std::filesystem::path& source, const std::filesystem::path& output,
                               const std::atomic<bool>& cancelRequested, const EncodeProgress& progress);

// Where the output is written while it is incomplete: a hidden file beside it,
// ".<name>.partial".
std::filesystem::path PartialOutputPath(const std::filesystem::path& output);

}  // namespace ozrin
