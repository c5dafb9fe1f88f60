/*
 * Copies a source to an output chunk by chunk through a partial file beside it. Data goes from one
 * buffer to the partial file, then a close and a rename publish it. Once the partial file is open,
 * failures and cancels leave through one lambda that closes and deletes it.
 */
#include "PassThroughEncode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace ozrin {
namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string Reason(int error) { return std::strerror(error); }

EncodeResult Failed(std::string error, std::uint64_t written) {
  return {EncodeResult::Status::kFailed, written, std::move(error)};
}

}  // namespace

std::filesystem::path PartialOutputPath(const std::filesystem::path& output) {
  return output.parent_path() / ("." + output.filename().string() + ".partial");
}

EncodeResult PassThroughEncode(const std::filesystem::path& source, const std::filesystem::path& output,
                               const std::atomic<bool>& cancelRequested, const EncodeProgress& progress) {
  FilePtr input(std::fopen(source.c_str(), "rb"));
  if (!input) return Failed("cannot read the source: " + Reason(errno), 0);
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(source, sizeError);
  // An unknown size is reported as 0 and does not stop the copy.
  const std::uint64_t total = sizeError ? 0 : size;

  const std::filesystem::path partial = PartialOutputPath(output);
  FilePtr written(std::fopen(partial.c_str(), "wb"));
  if (!written) return Failed("cannot write " + partial.string() + ": " + Reason(errno), 0);

  // From here on every way out that does not finish the output removes the
  // partial file.
  const auto discard = [&](EncodeResult result) {
    // Closes the file before its name is removed; after the release below this does nothing.
    written.reset();
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return result;
  };

  std::vector<char> chunk(kChunkBytes);
  std::uint64_t done = 0;
  for (;;) {
    if (cancelRequested) return discard({EncodeResult::Status::kCancelled, done, {}});
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), input.get());
    if (got > 0) {
      if (std::fwrite(chunk.data(), 1, got, written.get()) != got)
        return discard(Failed("cannot write " + output.string() + ": " + Reason(errno), done));
      done += got;
      progress(done, total);
    }
    // A short read means an error or the end. A source of exactly 2 MiB takes two full reads, then
    // a third that returns 0 and sets the end flag.
    if (got < chunk.size()) {
      if (std::ferror(input.get())) return discard(Failed("cannot read the source: " + Reason(errno), done));
      if (std::feof(input.get())) break;
    }
  }
  // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
  // Releasing the pointer first keeps the deleter from closing the file twice.
  if (std::fclose(written.release()) != 0)
    return discard(Failed("cannot write " + output.string() + ": " + Reason(errno), done));
  // Last point at which a cancel still counts; after the rename the output is in place.
  if (cancelRequested) return discard({EncodeResult::Status::kCancelled, done, {}});

  std::error_code renameError;
  std::filesystem::rename(partial, output, renameError);
  if (renameError) return discard(Failed("cannot write " + output.string() + ": " + renameError.message(), done));
  return {EncodeResult::Status::kDone, done, {}};
}

}  // namespace ozrin
