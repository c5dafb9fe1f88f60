#include "ui/TerminalIO.h"

#include <span>
#include <system_error>

namespace qelui::terminal {

void WriteAll(qelcore::os::FileRef file, std::string_view bytes) noexcept {
  static_cast<void>(qelcore::os::WriteAll(file, bytes.data(), bytes.size()));
}

WakePipe::WakePipe() {
  qelcore::os::Expected<qelcore::os::Pipe> made = qelcore::os::MakePipe();
  if (!made) throw std::system_error(made.error(), "pipe2");
  pipe_ = std::move(*made);
}

WakePipe::~WakePipe() = default;

void WakePipe::Wake() noexcept {
  const char byte = 1;
  static_cast<void>(qelcore::os::WriteAll(pipe_.writeEnd, &byte, 1));  // a full pipe is awake already
}

void WakePipe::Drain() noexcept {
  char buffer[64];
  for (;;) {
    const qelcore::os::Expected<std::size_t> count = qelcore::os::ReadSome(pipe_.readEnd, buffer, sizeof buffer);
    if (!count || *count == 0) break;
  }
}

Readiness WaitForInput(qelcore::os::FileRef input, const WakePipe& wake, int timeoutMs) {
  using qelcore::os::ReadState;
  // Without input only the wake is waited for; the input's state stays kNothing.
  qelcore::os::ReadWait waits[2] = {{wake.ReadEnd()}, {input}};
  // A failed wait leaves every state kNothing, as a time-out does.
  static_cast<void>(qelcore::os::WaitForReadable(std::span(waits, input.IsOpen() ? 2 : 1), timeoutMs));
  if (waits[0].state == ReadState::kNothing && waits[1].state == ReadState::kNothing)
    return Readiness::kTimeout;  // or a failed wait
  if (waits[0].state == ReadState::kReadable) return Readiness::kWake;
  if (waits[1].state == ReadState::kReadable) return Readiness::kInput;
  return Readiness::kInputClosed;  // hung up or failed without data
}

int ReadSome(qelcore::os::FileRef input, char* buffer, int capacity) {
  return static_cast<int>(qelcore::os::ReadSome(input, buffer, static_cast<std::size_t>(capacity)).value_or(0));
}

}  // namespace qelui::terminal
