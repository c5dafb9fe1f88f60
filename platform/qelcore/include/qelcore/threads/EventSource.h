#pragma once

#include <qelcore/Export.h>

namespace qelcore::threads {

// Another source of events that a thread's event loop serves while it waits
// for posted work (the main context of a window system's toolkit, say): an
// AsyncEventLoopAdaptor given one dispatches the source's events between its
// own tasks and, when it has none, blocks in the source instead of on its own
// queue. The owner keeps the source alive while the loop holds it.
class QELCORE_API EventSource {
 public:
  virtual ~EventSource();

  // Loop thread: dispatches the events that are ready, first waiting up to
  // timeoutMs milliseconds for one when none is (0: no waiting; negative: no
  // limit); an Interrupt ends the wait.
  virtual void Serve(int timeoutMs) = 0;

  // Any thread: makes a Serve that is waiting return soon. An Interrupt that
  // comes while no Serve waits makes the next one return without waiting.
  virtual void Interrupt() noexcept = 0;

 protected:
  EventSource() = default;
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;
};

}  // namespace qelcore::threads
