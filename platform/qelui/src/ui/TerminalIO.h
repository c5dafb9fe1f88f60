#pragma once

#include <string_view>

#include <qelcore/os/FileHandle.h>
#include <qelcore/os/Files.h>

// Writing to the terminal and waiting for its input, as the terminal
// presenter does, through qelcore/os.
namespace qelui::terminal {

// Writes all of bytes to `file`, retrying short writes; gives up quietly on
// an error (a terminal that went away).
void WriteAll(qelcore::os::FileRef file, std::string_view bytes) noexcept;

// A pipe whose write end wakes a thread waiting in WaitForInput.
class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  void Wake() noexcept;
  // Empties the pipe after a wake.
  void Drain() noexcept;
  qelcore::os::FileRef ReadEnd() const { return pipe_.readEnd; }

 private:
  qelcore::os::Pipe pipe_;
};

enum class Readiness { kTimeout, kInput, kWake, kInputClosed };

// Waits until `input` has bytes (or is closed), wake is woken, or timeoutMs
// pass (negative: no limit). An empty `input` waits for the wake alone.
Readiness WaitForInput(qelcore::os::FileRef input, const WakePipe& wake, int timeoutMs);

// Reads what `input` holds now, up to capacity bytes; 0 at end of input (and
// on failure).
int ReadSome(qelcore::os::FileRef input, char* buffer, int capacity);

}  // namespace qelui::terminal
