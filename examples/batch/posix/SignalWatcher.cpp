#include "SignalWatcher.h"

#include <pthread.h>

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

SignalWatcher::SignalWatcher(std::function<void(int signal)> onSignal) {
  const sigset_t signals = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &previousMask_);
  thread_ = std::thread([this, signals, onSignal = std::move(onSignal)] {
    for (;;) {
      int received = 0;
      if (sigwait(&signals, &received) != 0) return;
      if (stopping_) return;
      onSignal(received);
    }
  });
}

SignalWatcher::~SignalWatcher() {
  stopping_ = true;
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

}  // namespace ozrin
