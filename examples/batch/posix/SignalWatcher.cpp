/*
 * Turns SIGINT and SIGTERM into calls of a callback on a dedicated thread that loops in sigwait.
 * The constructor blocks both signals and starts that thread; the destructor wakes and joins it,
 * then restores the saved mask.
 */
#include "../SignalWatcher.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace ozrin {
namespace {

sigset_t WatchedSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

struct SignalWatcher::State {
  sigset_t previousMask;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

SignalWatcher::SignalWatcher(std::function<void(int signal)> onSignal) : state_(std::make_unique<State>()) {
  const sigset_t signals = WatchedSignals();
  // Blocked before the thread starts, because a new thread inherits its creator's mask and sigwait
  // needs the signals blocked.
  pthread_sigmask(SIG_BLOCK, &signals, &state_->previousMask);
  State* const state = state_.get();
  state_->thread = std::thread([state, signals, onSignal = std::move(onSignal)] {
    for (;;) {
      int received = 0;
      if (sigwait(&signals, &received) != 0) return;
      if (state->stopping) return;
      onSignal(received);
    }
  });
}

SignalWatcher::~SignalWatcher() {
  // Set before the signal is sent, so the thread that wakes from sigwait returns instead of
  // calling onSignal.
  state_->stopping = true;
  pthread_kill(state_->thread.native_handle(), SIGTERM);
  state_->thread.join();
  pthread_sigmask(SIG_SETMASK, &state_->previousMask, nullptr);
}

}  // namespace ozrin
