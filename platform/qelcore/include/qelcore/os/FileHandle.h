#pragma once

#include <cstdint>
#include <utility>

#include <qelcore/Export.h>

namespace qelcore::os {

// The system's own value for an open file, for the system-facing code and
// for tests that make files the seam does not. Opaque everywhere else; -1
// names no file (on every system this seam knows).
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoNativeHandle = -1;

// A reference to an open file that owns nothing: the operations of Files.h
// take one, from a FileHandle (which converts) or from Standard(). Copyable;
// valid while what it refers to stays open. An empty one refers to no file,
// and every operation on it fails.
class FileRef {
 public:
  constexpr FileRef() noexcept = default;
  static constexpr FileRef FromNative(NativeHandle native) noexcept { return FileRef(native); }

  constexpr bool IsOpen() const noexcept { return native_ != kNoNativeHandle; }
  constexpr NativeHandle Native() const noexcept { return native_; }

 private:
  constexpr explicit FileRef(NativeHandle native) noexcept : native_(native) {}
  NativeHandle native_ = kNoNativeHandle;
};

// Owns an open file and closes it when it goes. Move-only; an empty one owns
// nothing. Not thread-safe: one owner at a time, as with the open file
// itself. A failure to close is ignored (the file is closed either way); a
// caller that must know whether buffered data reached the file syncs it or
// closes it with os::Close (Files.h).
class QELCORE_API FileHandle {
 public:
  FileHandle() noexcept = default;
  // Takes ownership of the open file `native`.
  static FileHandle Adopt(NativeHandle native) noexcept { return FileHandle(native); }
  ~FileHandle() { Reset(); }
  FileHandle(FileHandle&& other) noexcept : native_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      native_ = other.Release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool IsOpen() const noexcept { return native_ != kNoNativeHandle; }
  NativeHandle Native() const noexcept { return native_; }
  operator FileRef() const noexcept { return FileRef::FromNative(native_); }  // NOLINT: a handle is a reference
  // Gives up ownership: the caller closes what this returns.
  NativeHandle Release() noexcept { return std::exchange(native_, kNoNativeHandle); }
  // Closes the file held, if any; the handle is then empty.
  void Reset() noexcept;

 private:
  explicit FileHandle(NativeHandle native) noexcept : native_(native) {}
  NativeHandle native_ = kNoNativeHandle;
};

// The files a process starts with.
enum class StandardStream { kInput, kOutput, kError };
// The standard stream `stream`, owned by the process. The reference is never
// empty: when the process has no file there, the operations on it fail.
QELCORE_API FileRef Standard(StandardStream stream) noexcept;

}  // namespace qelcore::os
