#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <qelcore/Export.h>
#include <qelcore/threads/Gate.h>
#include <qelcore/threads/Mutex.h>

namespace qelcore::threads {

// A holder around a Gate that is opened exactly once and never leaves a waiter
// blocked. It keeps a strong and a weak pointer to a gate constructed closed.
// Open moves the strong pointer out, opens the gate and drops it; a second
// Open finds nothing to open. PassThrough takes its own strong reference
// through the weak pointer for the length of the wait, and returns true at
// once when the gate is already gone (it was opened and nobody waits on it).
// The destructor opens the gate if that has not happened yet, so a waiter is
// released when the holder goes away.
//
// Open and PassThrough may be called from any threads at once. A thread that
// calls PassThrough must keep the holder alive until the call has begun; the
// wait itself holds the gate, so the holder may then be destroyed under it.
class QELCORE_API OpenOnceGate {
 public:
  OpenOnceGate();
  ~OpenOnceGate();
  OpenOnceGate(const OpenOnceGate&) = delete;
  OpenOnceGate& operator=(const OpenOnceGate&) = delete;

  void Open();
  // As Gate::PassThrough: true when open (or gone), false on time-out; a
  // negative time-out waits without limit.
  bool PassThrough(int timeoutMs) const;

 private:
  Mutex openMutex_;  // guards gate_ against Opens racing each other
  boost::shared_ptr<Gate> gate_ QEL_GUARDED_BY(openMutex_);
  const boost::weak_ptr<Gate> weakGate_;
};

}  // namespace qelcore::threads
