#pragma once

#include <functional>
#include <memory>

namespace ozrin {

// Turns the interrupt and terminate signals (Ctrl-C, SIGTERM) into calls of
// `onSignal` with the signal's number on a thread of its own, so the program can wind down in order
// instead of dying with a partial output on disk. The signals are blocked in
// the constructing thread and in every thread started after it: construct the
// watcher before any other thread. The destructor stops the thread and
// restores the signal mask. The watching itself is the system's
// (posix/SignalWatcher.cpp).
class SignalWatcher {
 public:
  explicit SignalWatcher(std::function<void(int signal)> onSignal);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ozrin
