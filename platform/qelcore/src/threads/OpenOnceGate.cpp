/*
 * Opens a gate once and lets go of it: Open swaps out the strong reference, so later calls do
 * nothing, and PassThrough takes an expired weak reference to mean open.
 */
#include <qelcore/threads/OpenOnceGate.h>

namespace qelcore::threads {

OpenOnceGate::OpenOnceGate() : gate_(new Gate(false)), weakGate_(gate_) {}

OpenOnceGate::~OpenOnceGate() { Open(); }

void OpenOnceGate::Open() {
  boost::shared_ptr<Gate> gate;
  {
    MutexLock lock(openMutex_);
    gate.swap(gate_);
  }
  if (gate) gate->Open();
}

bool OpenOnceGate::PassThrough(int timeoutMs) const {
  const boost::shared_ptr<Gate> gate = weakGate_.lock();
  return !gate || gate->PassThrough(timeoutMs);
}

}  // namespace qelcore::threads
